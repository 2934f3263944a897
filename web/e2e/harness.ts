// What every end-to-end test shares: the native test server (build/varduna-test-server) answering a
// scripted host, and Debian's chromium showing the built page from it.
import { spawn, type ChildProcess } from "node:child_process";
import { existsSync, mkdtempSync, realpathSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { chromium, type BrowserContext, type Page } from "playwright-core";

export const repo = resolve(import.meta.dirname, "../..");
export const server_program = process.env.VARDUNA_TEST_SERVER ?? join(repo, "build", "varduna-test-server");
export const chromium_program = process.env.VARDUNA_CHROMIUM ?? "/usr/bin/chromium";
export const python = "/usr/bin/python3";

/// True when the server, chromium and the test's own extra programs are all there; else says what is missing.
export function e2e_ready(...extra: string[]): boolean {
  const missing = [server_program, chromium_program, ...extra].filter((program) => !existsSync(program));
  if (missing.length > 0) console.warn(`SKIPPED: ${missing.join(", ")} missing (build the tree, apt-get install chromium).`);
  return missing.length === 0;
}

export interface IpcCall {
  cmd: string;
  args: Record<string, unknown> | null;
}

function free_port(): Promise<number> {
  return new Promise((done, fail) => {
    const probe = createServer();
    probe.once("error", fail);
    probe.listen(0, "127.0.0.1", () => {
      const address = probe.address();
      const port = typeof address === "object" && address ? address.port : 0;
      probe.close(() => done(port));
    });
  });
}

async function wait_until_serving(url: string, server: ChildProcess, output: () => string): Promise<void> {
  const deadline = Date.now() + 60_000;
  while (Date.now() < deadline) {
    if (server.exitCode !== null) throw new Error(`the test server ended with status ${server.exitCode}: ${output()}`);
    try {
      if ((await fetch(url)).ok) return;
    } catch {
      // not listening yet
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`the test server did not answer at ${url}`);
}

export interface StartOptions {
  /// The host's scripted answers, e.g. { dialog: [...] } for the file dialogs in order.
  host_script: unknown;
  /// Set over the test's own environment for the server (HOME, PATH with stand-ins, ...).
  env?: Record<string, string>;
  viewport: { width: number; height: number };
}

/// One temporary folder, one test server and one chromium profile for a test file:
/// `make_folder` in beforeAll, then `start`; `stop` in afterAll ends them all and removes the folder.
export class E2eSession {
  folder = "";
  base = "";
  private output = "";
  private server: ChildProcess | null = null;
  private context: BrowserContext | null = null;

  /// What the server wrote so far, for the messages of failed expectations.
  get server_output(): string {
    return this.output;
  }

  make_folder(prefix: string): string {
    this.folder = realpathSync(mkdtempSync(join(tmpdir(), prefix)));
    return this.folder;
  }

  async start(options: StartOptions): Promise<void> {
    const script = join(this.folder, "host-script.json");
    writeFileSync(script, JSON.stringify(options.host_script));
    const port = await free_port();
    this.base = `http://127.0.0.1:${port}/`;
    const server = spawn(server_program, ["--port", String(port), "--script", script], {
      stdio: ["ignore", "pipe", "pipe"],
      env: { ...process.env, ...options.env },
    });
    this.server = server;
    server.stdout?.on("data", (chunk) => (this.output += String(chunk)));
    server.stderr?.on("data", (chunk) => (this.output += String(chunk)));
    await wait_until_serving(this.base, server, () => this.output);
    this.context = await chromium.launchPersistentContext(join(this.folder, "profile"), {
      executablePath: chromium_program,
      headless: true,
      args: [
        "--no-sandbox",
        "--disable-gpu",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--no-first-run",
      ],
      viewport: options.viewport,
    });
  }

  /// A new tab that logs page errors and records every IPC call the page makes.
  async open_page(): Promise<{ page: Page; calls: IpcCall[] }> {
    const page = await this.context!.newPage();
    const calls: IpcCall[] = [];
    page.on("request", (request) => {
      if (request.method() === "POST" && new URL(request.url()).pathname === "/ipc") {
        calls.push(request.postDataJSON() as IpcCall);
      }
    });
    page.on("pageerror", (error) => console.error("page error:", error));
    return { page, calls };
  }

  /// Sends a host event (e.g. "varduna://drag-drop") to the page through the server.
  emit(event: string, payload: unknown): Promise<Response> {
    return fetch(`${this.base}emit`, { method: "POST", body: JSON.stringify({ event, payload }) });
  }

  async stop(): Promise<void> {
    await this.context?.close();
    const server = this.server;
    if (server && server.exitCode === null) {
      const ended = new Promise((r) => server.once("exit", r));
      server.kill("SIGTERM");
      await ended;
    }
    if (this.folder) rmSync(this.folder, { recursive: true, force: true });
  }
}
