import { describe, expect, test } from "vitest";
import { describe_error, describe_error_with_cause } from "./describe_error";

function error_without_stack(message: string, cause?: unknown): Error {
  const error = cause === undefined ? new Error(message) : new Error(message, { cause });
  error.stack = undefined;
  return error;
}

describe("describe_error", () => {
  const cyclic: Record<string, unknown> = { a: 1 };
  cyclic.self = cyclic;
  class Thing {
    hidden = 1;
    shown = "x";
    get inherited() {
      return "not own";
    }
  }

  test.each([
    ["a native message text, line feeds kept", "Dosya acilamadi.\nDosya: C:\\a.xlsx\n", "Dosya acilamadi.\nDosya: C:\\a.xlsx\n"],
    ["an empty string", "", ""],
    ["a plain object without own properties", {}, "{}"],
    ["an object, two-space indent", { kod: 7, ad: "x" }, '{\n  "kod": 7,\n  "ad": "x"\n}'],
    ["an instance: own properties only", new Thing(), '{\n  "hidden": 1,\n  "shown": "x"\n}'],
    ["a number", 42, "42"],
    ["null", null, "null"],
    ["undefined", undefined, "undefined"],
    ["a cyclic object falls back to text", cyclic, "[object Object]"],
    ["a big integer falls back to text", 10n, "10"],
  ])("%s", (_name, value, expected) => {
    expect(describe_error(value)).toBe(expected);
    expect(describe_error_with_cause(value)).toBe(expected);
  });

  test("an error: its message, then its stack trace under a line Stack:", () => {
    const error = new Error("bozuk");
    error.stack = "Error: bozuk\n    at f (x.js:1:1)";
    expect(describe_error(error)).toBe("bozuk\nStack:\nError: bozuk\n    at f (x.js:1:1)");
    expect(describe_error(error_without_stack("bozuk"))).toBe("bozuk");
  });

  test("an empty message is left out, except in the variant with the cause chain", () => {
    const error = error_without_stack("");
    error.stack = "trace";
    expect(describe_error(error)).toBe("Stack:\ntrace");
    expect(describe_error_with_cause(error)).toBe("\nStack:\ntrace");
  });

  test("the variant with the cause chain follows causes recursively", () => {
    const root = error_without_stack("kök", "en alt metin");
    const top = error_without_stack("üst", root);
    expect(describe_error_with_cause(top)).toBe("üst\nCause:\nkök\nCause:\nen alt metin");
    expect(describe_error(top)).toBe("üst");
    expect(describe_error_with_cause(error_without_stack("x", ""))).toBe("x");
    expect(describe_error_with_cause(error_without_stack("x", {}))).toBe("x\nCause:\n{}");
  });

  test("a cause chain that loops back ends where it would repeat", () => {
    const self = error_without_stack("kendi");
    self.cause = self;
    expect(describe_error_with_cause(self)).toBe("kendi");
    const a = error_without_stack("a");
    const b = error_without_stack("b", a);
    a.cause = b;
    expect(describe_error_with_cause(a)).toBe("a\nCause:\nb");
  });
});
