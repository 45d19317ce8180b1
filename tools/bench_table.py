"""Turns the benchmarks' JSON output into the figures table (Markdown) with goals and verdicts."""
import json
import pathlib
import sys

runs = {}
context = {}
for f in sorted(pathlib.Path(sys.argv[1]).glob("*.json")):
    data = json.loads(f.read_text())
    context = data.get("context", context)
    for b in data["benchmarks"]:
        # With repetitions only aggregates are kept: use the median of each.
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        runs[b["run_name"]] = b


def ms(name, field="real_time"):
    b = runs.get(name)
    if b is None:
        return None
    v = b[field] if field in b else b.get("counters", {}).get(field)
    if v is None:
        return None
    if field != "real_time" and field != "cpu_time":
        return float(v)  # counters are already in milliseconds or kilobytes
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
    return float(v) * scale


rows = []


def row(figure, goal, measured, baseline, ok, fmt="{:.3f} ms"):
    if measured is None:
        rows.append((figure, goal, "not measured", "", "—"))
        return
    m = fmt.format(measured)
    base = fmt.format(baseline) if baseline is not None else ""
    rows.append((figure, goal, m, base, "met" if ok else "MISSED"))


for arg, label in ((0, "blank"), (1, "preset"), (2, "random two-colour")):
    s, b = ms(f"BM_Scan/{arg}/manual_time"), ms(f"BM_BaselineReadEveryPixel/{arg}/manual_time")
    ratio = s / b if s and b else None
    row(f"`process` scan, {label} raster (× one raw read of every pixel)", "≤ 3×",
        ratio, 1.0 if ratio else None, ratio is not None and ratio <= 3, "{:.2f}×")

r = ms("BM_ReleaseToOutputs/0/manual_time")
row("Tabulor: mouse release → chart and memo hold the new table", "≤ 4 ms", r, None,
    r is not None and r <= 4)

proc = ms("BM_Process")
for what in ("Open", "Export"):
    for arg in range(6):
        b = runs.get(f"BM_{what}/{arg}")
        t = ms(f"BM_{what}/{arg}")
        if b is None or t is None or not proc:
            continue
        rows.append((f"Tabulor: {what.lower()} .{b.get('label', arg)} (× `process` in the same run)",
                     "< 1 ms", f"{t:.3f} ms ({t / proc:.2f}×)", f"{proc:.3f} ms",
                     "met" if t < 1 else "MISSED"))
step = ms("BM_UndoStep", "bytes_per_step")
if step is not None:
    rows.append(("Tabulor: memory of one undo step (heap, over a full history)", "≈ 8 KB",
                 f"{step / 1024:.2f} KiB", "8.00 KiB", "met" if step <= 9 * 1024 else "MISSED"))

k, kb = ms("BM_DragMove"), ms("BM_PlainWidgetMove")
row("Knob: one pointer move during a drag (baseline: same event to a plain widget)", "≤ 0.33 ms",
    k, kb, k is not None and k <= 0.33, "{:.4f} ms")

click = "BM_ClickSetFrame/iterations:40/manual_time"
lead, lead_max = ms(click, "lead_ms"), ms(click, "lead_max_ms")
raw = ms("BM_RawByte/iterations:200/manual_time")
row("Kestrune: click → lead byte on the line, mean (baseline: one raw byte)", "≤ 2 ms", lead, raw,
    lead is not None and lead <= 2)
pause, pause_max = ms(click, "pause_ms"), ms(click, "pause_max_ms")
timer = ms("BM_BareTimer200/iterations:20/manual_time")
row("Kestrune: pause after the lead byte, mean (baseline: a bare 200 ms timer)", "200–203 ms",
    pause, timer, pause is not None and 200 <= pause <= 203)
# The far end stamps bytes as the pseudo-terminal delivers them; a raw byte's worst delivery shows
# how much of a worst pause is the line's own jitter.
raw_max = ms("BM_RawByte/iterations:200/manual_time", "lead_max_ms")
row("Kestrune: pause after the lead byte, worst (baseline: a raw byte's worst delivery)",
    "200–203 ms", pause_max, raw_max,
    pause_max is not None and 200 <= pause_max <= 203)
spread = ms(click, "spread_max_ms")
six = ms("BM_RawSixBytes/iterations:200/manual_time")
row("Kestrune: spread of the six data bytes, worst (baseline: six raw writes, median)", "≤ 2 ms",
    spread, six, spread is not None and spread <= 2)

bare_t = ms("startup/bare/iterations:15/manual_time")
bare_m = ms("startup/bare/iterations:15/manual_time", "peak_rss_kb")
label_t = ms("startup/label/iterations:15/manual_time")
label_m = ms("startup/label/iterations:15/manual_time", "peak_rss_kb")
for prog in ("tabulor", "kestrune"):
    t = ms(f"startup/{prog}/iterations:15/manual_time")
    m = ms(f"startup/{prog}/iterations:15/manual_time", "peak_rss_kb")
    if t and bare_t:
        rows.append((f"{prog.capitalize()}: start-up to window shown (× bare Qt window)", "≤ 1.5×",
                     f"{t / bare_t:.2f}× ({t:.0f} ms)", f"{bare_t:.0f} ms",
                     "met" if t / bare_t <= 1.5 else "MISSED"))
    if t and label_t:
        rows.append((f"{prog.capitalize()}: start-up (× bare window with one label, context)", "—",
                     f"{t / label_t:.2f}×", f"{label_t:.0f} ms", "—"))
    if m and bare_m:
        rows.append((f"{prog.capitalize()}: peak memory (× bare Qt window)", "≤ 1.5×",
                     f"{m / bare_m:.2f}× ({m / 1024:.1f} MiB)", f"{bare_m / 1024:.1f} MiB",
                     "met" if m / bare_m <= 1.5 else "MISSED"))
    if m and label_m:
        rows.append((f"{prog.capitalize()}: peak memory (× bare window with one label, context)",
                     "—", f"{m / label_m:.2f}×", f"{label_m / 1024:.1f} MiB", "—"))

# Each program again without its layout's fonts (Tahoma, Segoe UI, their stand-in Carlito), in
# the system's font: what finding and loading them costs at start.
for prog, fonts in (("tabulor", "Carlito"), ("kestrune", "Wine's Tahoma")):
    t = ms(f"startup/{prog}/iterations:15/manual_time")
    t0 = ms(f"startup/{prog}_without_layout_fonts/iterations:15/manual_time")
    if t and t0:
        rows.append((f"{prog.capitalize()}: start-up with {fonts} (× without the layout's fonts)",
                     "—", f"{t / t0:.2f}× ({t:.0f} ms)", f"{t0:.0f} ms", "—"))

print(f"Machine: {context.get('num_cpus', '?')} CPUs at {context.get('mhz_per_cpu', '?')} MHz, "
      f"load {', '.join(f'{x:.2f}' for x in context.get('load_avg', []))}; "
      f"medians of the repetitions; offscreen platform; Release build.\n")
print("| Figure | Goal | Measured | Baseline | Verdict |")
print("|---|---|---|---|---|")
for r in rows:
    print("| " + " | ".join(r) + " |")
