import { describe, expect, test } from "vitest";
import { gradient_bands, product_type_colour, variant_colours, variant_gradient_id, variant_letters } from "./colours";

describe("product_type_colour", () => {
  test.each([
    ["TV Stand", "hsl(215, 55%, 48%)"],
    ["Lara tv stand 180", "hsl(215, 55%, 48%)"],
    ["TDA-120 Beyaz", "hsl(170, 45%, 40%)"],
    ["tvr05", "hsl(28, 62%, 50%)"],
    ["KONSOL", "hsl(350, 45%, 40%)"],
    ["Ka-01", "hsl(350, 45%, 40%)"],
    ["Dresuar İnci", "hsl(75, 35%, 38%)"],
  ])("%j is a known type", (name, colour) => {
    expect(product_type_colour(name)).toBe(colour);
  });

  test("another name gets a colour from the 32-bit hash of its own letters", () => {
    // "Mavi": ((77*31+97)*31+118)*31+105 = 2390887, and 2390887 % 360 = 127
    expect(product_type_colour("Mavi")).toBe("hsl(127, 55%, 45%)");
    // Long names wrap the hash; the hue stays 0..359 and differs by letter case.
    const long = product_type_colour("Yemek Odası Takımı Büyük Boy");
    expect(long).toMatch(/^hsl\((\d|[1-9]\d|[12]\d\d|3[0-5]\d), 55%, 45%\)$/);
    expect(product_type_colour("mavi")).not.toBe(product_type_colour("Mavi"));
  });
});

describe("variant colours and letters", () => {
  test.each([
    ["Diğer", ["hsl(0, 0%, 50%)"], "?"],
    ["Beyaz - Antrasit", ["hsl(40, 10%, 78%)", "hsl(0, 0%, 28%)"], "BA"],
    ["Beyaz - Antrasit - Silver", ["hsl(40, 10%, 78%)", "hsl(0, 0%, 28%)", "hsl(0, 0%, 62%)"], "BAS"],
    ["SAFİR MEŞE-gold", ["hsl(25, 38%, 36%)", "hsl(42, 75%, 48%)"], "DG"],
    ["Traverten - Mavi", ["hsl(38, 45%, 52%)"], "Tmavi"],
    ["Mavi", ["hsl(127, 55%, 45%)"], "mavi"],
  ])("%j", (name, colours, letters) => {
    expect(variant_colours(name)).toEqual(colours);
    expect(variant_letters(name)).toBe(letters);
  });

  test("two colours are two equal hard bands", () => {
    expect(gradient_bands(["a", "b"])).toEqual([
      { offset: 0, colour: "a" },
      { offset: 0.5, colour: "a" },
      { offset: 0.5, colour: "b" },
      { offset: 1, colour: "b" },
    ]);
  });

  test("the gradient id keeps ASCII letters and digits only", () => {
    expect(variant_gradient_id("Beyaz - Safir Meşe 2")).toBe("varyant-BeyazSafirMee2");
  });
});
