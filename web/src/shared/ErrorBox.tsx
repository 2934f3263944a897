// The red error box of a screen; shown while its text is non-empty.
export function ErrorBox({ text }: { text: string }) {
  if (text === "") return null;
  return (
    <div role="alert" className="mono-status-error rounded-2xl border px-4 py-3">
      <h3 className="font-semibold text-red-700 dark:text-red-300">Hata oluştu</h3>
      <pre className="mt-2 font-mono text-sm break-words whitespace-pre-wrap text-red-900 dark:text-red-100">{text}</pre>
    </div>
  );
}

