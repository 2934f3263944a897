// Test support: jsdom leaves the focus on a control that becomes disabled, where a browser drops it
// to the page's body. A control keeps the focus as a browser sees it while it has the focus and is
// not disabled.
export function keeps_focus(element: Element): boolean {
  return document.activeElement === element && !element.matches(":disabled");
}
