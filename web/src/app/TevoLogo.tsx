import type { SVGProps } from "react";

// The customer firm's tabs: a small mark of our own, a "T" in a rounded square.
export function TevoLogo(props: SVGProps<SVGSVGElement>) {
  return (
    <svg viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={2} strokeLinecap="round" {...props}>
      <rect x="3" y="3" width="18" height="18" rx="5" />
      <path d="M8 9h8M12 9v7" />
    </svg>
  );
}
