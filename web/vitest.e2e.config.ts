import { defineConfig } from "vitest/config";

// End-to-end run: the built page in Debian's chromium against the native test server.
export default defineConfig({
  test: {
    environment: "node",
    include: ["e2e/**/*.e2e.ts"],
    testTimeout: 60_000,
    hookTimeout: 60_000,
    fileParallelism: false,
    // A page on a busy machine may take seconds to answer: waits end on what they wait for.
    expect: { poll: { timeout: 30_000 } },
  },
});
