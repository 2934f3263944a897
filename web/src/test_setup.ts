// jsdom lays nothing out and has no scrollIntoView; the page's components call it.
if (typeof Element.prototype.scrollIntoView !== "function") Element.prototype.scrollIntoView = function scrollIntoView() {};
