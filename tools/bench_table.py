# SPDX-License-Identifier: GPL-3.0-or-later
"""Turns the benchmarks' JSON output into the figures table (Markdown) with goals and verdicts."""
import json
import pathlib
import sys

runs = {}
aggregates = {}
context = {}
for f in sorted(pathlib.Path(sys.argv[1]).glob("*.json")):
    data = json.loads(f.read_text())
    context = data.get("context", context)
    for b in data["benchmarks"]:
        # With repetitions only aggregates are kept: the median of each stands for the run; the
        # others (mean, and min and max where a benchmark asks for them) are kept by name.
        if b.get("run_type") == "aggregate":
            aggregates[(b["run_name"], b["aggregate_name"])] = b
            if b.get("aggregate_name") != "median":
                continue
        runs[b["run_name"]] = b


def ms(name, field="real_time", aggregate=None):
    # A single run (no repetitions) is its own min, mean and max.
    b = aggregates.get((name, aggregate), runs.get(name)) if aggregate else runs.get(name)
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
for arg in range(32):
    b = runs.get(f"BM_WorstFile/{arg}/iterations:3")
    if b is None:
        continue
    t = ms(f"BM_WorstFile/{arg}/iterations:3")
    base = ms("BM_WorstFileProcess")
    ratio = f" ({t / base:.0f}×)" if base else ""
    rows.append((f"Tabulor: hostile file at its size cap read or refused — {b.get('label', arg)} "
                 "(× `process` in the same run)", "≤ 500 ms", f"{t:.1f} ms{ratio}",
                 f"{base:.3f} ms" if base else "", "met" if t <= 500 else "MISSED"))
t, base = ms("BM_WorstFileEveryTable/iterations:3"), ms("BM_WorstFileProcess")
if t is not None:
    rows.append(("Tabulor: every table of a header of 65536 small arrays, each read on its own "
                 "(`--list`, the bank) (× `process` in the same run)", "≤ 500 ms",
                 f"{t:.1f} ms" + (f" ({t / base:.0f}×)" if base else ""),
                 f"{base:.3f} ms" if base else "", "met" if t <= 500 else "MISSED"))
for name, figure, goal in (("BM_BankSwitch", "switch tables in a bank of five", 1),
                           ("BM_BankSave", "Ctrl+S of a 5-table header, two changed", 2)):
    t = ms(name)
    if t is not None and proc:
        rows.append((f"Tabulor: {figure} (× `process` in the same run)", f"≤ {goal} ms",
                     f"{t:.3f} ms ({t / proc:.2f}×)", f"{proc:.3f} ms",
                     "met" if t <= goal else "MISSED"))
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
# The pause as the program makes it, between its own write calls, over every click of every
# repetition.
w_min = ms(click, "write_pause_min_ms", "min")
w_mean = ms(click, "write_pause_ms", "mean")
w_max = ms(click, "write_pause_max_ms", "max")
timer = ms("BM_BareTimer200/iterations:20/manual_time")
row("Kestrune: pause at the program's writes, shortest", "≥ 200 ms", w_min, None,
    w_min is not None and w_min >= 200)
row("Kestrune: pause at the program's writes, mean (baseline: a bare 200 ms timer)", "≤ 201 ms",
    w_mean, timer, w_mean is not None and 200 <= w_mean <= 201)
row("Kestrune: pause at the program's writes, worst", "≤ 202 ms", w_max, None,
    w_max is not None and 200 <= w_max <= 202)
# The far end stamps bytes as the pseudo-terminal delivers them, so its pause carries the line's
# own delivery times; a raw byte's worst delivery in the same run shows how much. Context only.
raw_max = ms("BM_RawByte/iterations:200/manual_time", "lead_max_ms")
for label, field, agg in (("shortest", "pause_min_ms", "min"), ("mean", "pause_ms", "mean"),
                          ("worst", "pause_max_ms", "max")):
    v = ms(click, field, agg)
    rows.append((f"Kestrune: pause at the far end, {label} (baseline: a raw byte's worst delivery)",
                 "—", f"{v:.3f} ms" if v is not None else "not measured",
                 f"{raw_max:.3f} ms" if raw_max is not None else "", "—"))
lost = ms("BM_LossNoticed/iterations:20/manual_time", "noticed_max_ms", "max")
row("Kestrune: far end hangs up → the panel's message, worst", "≤ 100 ms", lost, None,
    lost is not None and lost <= 100)
spread = ms(click, "spread_max_ms")
six = ms("BM_RawSixBytes/iterations:200/manual_time")
row("Kestrune: spread of the six data bytes, worst (baseline: six raw writes, median)", "≤ 2 ms",
    spread, six, spread is not None and spread <= 2)
bench_open = ms("BM_ClickSetFrameBenchOpen/iterations:40/manual_time", "lead_ms")
ratio = bench_open / lead if bench_open and lead else None
row("Kestrune: click → lead byte, Bench window open on a 1000-row log, mean (× the panel alone)",
    "≤ 1.10×", ratio, 1.0 if ratio else None, ratio is not None and ratio <= 1.10, "{:.2f}×")
# A sweep's period between consecutive points' lead bytes, from the frame writer's own records,
# against its dwell; the baseline times the same points with a timer armed again at each point.
sweep, rearmed = "BM_SweepPeriod/iterations:1/manual_time", "BM_SweepPeriodRearmed/iterations:1/manual_time"
dwell = ms(sweep, "dwell_ms")
p_mean, r_mean = ms(sweep, "period_ms", "mean"), ms(rearmed, "period_ms", "mean")
p_err, r_err = ms(sweep, "period_error_max_ms", "max"), ms(rearmed, "period_error_max_ms", "max")
row(f"Kestrune: sweep, period between points' lead bytes, mean (dwell {dwell or 0:.0f} ms; baseline: "
    "a timer armed again at each point)", "dwell ± 1 ms", p_mean, r_mean,
    p_mean is not None and dwell is not None and abs(p_mean - dwell) <= 1)
row("Kestrune: sweep, period's worst distance from the dwell (baseline: the same, re-armed timer)",
    "≤ 5 ms", p_err, r_err, p_err is not None and p_err <= 5)

bare_t = ms("startup/bare/iterations:15/manual_time")
bare_m = ms("startup/bare/iterations:15/manual_time", "peak_rss_kb")
label_t = ms("startup/label/iterations:15/manual_time")
label_m = ms("startup/label/iterations:15/manual_time", "peak_rss_kb")
side = "startupSideBySide/x11/iterations:21/manual_time"
x_label_t = ms(side, "label_ms")
for prog in ("tabulor", "kestrune"):
    t = ms(f"startup/{prog}/iterations:15/manual_time")
    m = ms(f"startup/{prog}/iterations:15/manual_time", "peak_rss_kb")
    xt, xr = ms(side, f"{prog}_ms"), ms(side, f"{prog}_ratio")
    if xt and xr and x_label_t:
        # The median of the ratios of rounds run side by side, each program's time beside it.
        rows.append((f"{prog.capitalize()}: start-up to window mapped on X (Xvfb) "
                     "(× bare window with one label, same round)", "≤ 1.15×",
                     f"{xr:.2f}× ({xt:.0f} ms)", f"{x_label_t:.0f} ms",
                     "met" if xr <= 1.15 else "MISSED"))
    else:
        rows.append((f"{prog.capitalize()}: start-up to window mapped on X (Xvfb)", "≤ 1.15×",
                     "not measured (no X server)", "", "—"))
    if t and bare_t:
        rows.append((f"{prog.capitalize()}: start-up to window shown, offscreen (× bare Qt window)",
                     "≤ 1.5×", f"{t / bare_t:.2f}× ({t:.0f} ms)", f"{bare_t:.0f} ms",
                     "met" if t / bare_t <= 1.5 else "MISSED"))
    if t and label_t:
        rows.append((f"{prog.capitalize()}: start-up, offscreen (× bare window with one label, "
                     "context)", "—", f"{t / label_t:.2f}×", f"{label_t:.0f} ms", "—"))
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

# The wave mathematics (bench_wavemath), beside `process` in the same run.
wp = ms("BM_WaveProcessBaseline")
# Rows 0-4 are what the program computes; row 5 forces the FFT at a length the program leaves to
# the closed form, for comparison.
for arg in range(6):
    b, t = runs.get(f"BM_Spectrum/{arg}"), ms(f"BM_Spectrum/{arg}")
    if b is None or t is None or not wp:
        continue
    goal = arg < 5
    rows.append((f"Tabulor: spectrum of one frequency, {b.get('label', arg)} (× `process` in the "
                 "same run)", "≤ 10 ms" if goal else "—", f"{t:.3f} ms ({t / wp:.2f}×)",
                 f"{wp:.3f} ms", ("met" if t <= 10 else "MISSED") if goal else "—"))
for name, what in (("BM_HarmonicMix", "harmonic mix of 16 into a table"),
                   ("BM_Formula", "formula parsed and made a table"),
                   ("BM_BandLimited", "band-limit for f"), ("BM_EveryToolOnce", "every tool once")):
    t = ms(name)
    if t is not None and wp:
        rows.append((f"Tabulor: {what} (× `process` in the same run)", "—",
                     f"{t:.4f} ms ({t / wp:.3f}×)", f"{wp:.3f} ms", "—"))

# A harmonic slider in the tool window, beside `process` on the same shown window (the goal's
# baseline: both replace a laid-out chart and memo), and beside the hidden window's for context.
for arg, what in ((1, "raster, chart and memo repainted"), (0, "raster, chart and memo hold it")):
    t = ms(f"BM_HarmonicSliderMove/{arg}/manual_time")
    shown = ms(f"BM_ProcessShown/{arg}/manual_time")
    if t is not None and shown:
        rows.append((f"Tabulor: harmonic slider move → {what} (× `process` on the same shown "
                     "window, same run)", "≤ 2×", f"{t / shown:.2f}× ({t:.3f} ms)",
                     f"{shown:.3f} ms", "met" if t / shown <= 2 else "MISSED"))
    if t is not None and wp:
        rows.append((f"Tabulor: harmonic slider move → {what} (× `process` of a hidden window, "
                     "context)", "—", f"{t / wp:.2f}×", f"{wp:.3f} ms", "—"))

# The emulated firmware: emulated seconds per wall second while it plays, the flash it takes,
# and the wall time of the firmware's CTest entries when the dev build's were timed beside.
for arg, label in ((1, "every DAC sample kept, as the tests run it"),
                   (0, "no sample kept, as `dds-virtual-generator --firmware` runs it")):
    v = ms(f"BM_EmulationSpeed/{arg}/min_time:2.000/real_time", "emulated_s_per_s")
    row(f"Firmware emulation speed, {label} (emulated s per wall s)", "≥ 1", v, None,
        v is not None and v >= 1, "{:.2f}")
flash = ms("BM_FlashUsed", "flash_bytes")
row("Firmware: flash used (bytes of the ATmega8's 8192)", "≤ 8192", flash, None,
    flash is not None and flash <= 8192, "{:.0f} bytes")
ci = pathlib.Path(sys.argv[1]) / "firmware_tests.txt"
ci_s = float(ci.read_text().split()[0]) if ci.exists() and ci.read_text().strip() else None
row("Firmware tests: wall time of their CTest entries (`ctest -R '^tst_firmware'`, dev build)",
    "≤ 30 s", ci_s, None, ci_s is not None and ci_s <= 30, "{:.1f} s")

print(f"Machine: {context.get('num_cpus', '?')} CPUs at {context.get('mhz_per_cpu', '?')} MHz, "
      f"load {', '.join(f'{x:.2f}' for x in context.get('load_avg', []))}; "
      f"medians of the repetitions (pauses: over every click of every repetition); offscreen "
      f"platform, start-up also on Xvfb; Release build.\n")
print("| Figure | Goal | Measured | Baseline | Verdict |")
print("|---|---|---|---|---|")
for r in rows:
    print("| " + " | ".join(r) + " |")
