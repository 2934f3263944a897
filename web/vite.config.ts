import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";

// The executable embeds dist/: one script, one style sheet, index.html and the icon.
export default defineConfig({
  plugins: [react(), tailwindcss()],
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsInlineLimit: 8192,
    modulePreload: { polyfill: false },
  },
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.{ts,tsx}"],
    setupFiles: ["src/test_setup.ts"],
    restoreMocks: true,
    // A component test waits for what it renders; on a busy machine its first render (module loading
    // and jsdom start-up included) can take far longer than vitest's 5 s default.
    testTimeout: 60_000,
  },
});
