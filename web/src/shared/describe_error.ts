// The text shown for a failure in a screen's red error box.

function json_text(value: unknown): string {
  try {
    const text = JSON.stringify(value, Object.getOwnPropertyNames(value), 2);
    if (typeof text === "string") return text;
  } catch {
    // falls through to the plain conversion
  }
  try {
    return String(value);
  } catch {
    return Object.prototype.toString.call(value);
  }
}

// `chain` holds the errors described so far: a cause chain that loops back ends there.
function describe(error: unknown, with_cause: boolean, chain = new Set<unknown>()): string {
  if (error instanceof Error) {
    chain.add(error);
    const lines: string[] = [];
    if (error.message !== "" || with_cause) lines.push(error.message);
    if (error.stack) lines.push("Stack:", error.stack);
    const cause: unknown = error.cause;
    if (with_cause && cause !== undefined && cause !== null && cause !== "" && !chain.has(cause)) {
      lines.push("Cause:", describe(cause, true, chain));
    }
    return lines.join("\n");
  }
  // A failed native command delivers its message text as a plain string.
  if (typeof error === "string") return error;
  return json_text(error);
}

export function describe_error(error: unknown): string {
  return describe(error, false);
}

// The production slip screen's variant: keeps an empty message line and follows the cause chain.
export function describe_error_with_cause(error: unknown): string {
  return describe(error, true);
}
