export * from "./commands";
export * from "./events";
export * from "./records";
export * from "./shell";
export { in_shell } from "./transport";
export * from "./updater";
