#!/usr/bin/env python3
"""Prints the benchmark table: each figure of the program beside its floor, with the ratio."""
import json
import sys

SCALE = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}

runs = {}
for path in sys.argv[1:]:
    with open(path) as f:
        for b in json.load(f)["benchmarks"]:
            if b.get("aggregate_name", "median") != "median" or b.get("error_occurred"):
                continue
            name = b["run_name"].replace("/manual_time", "")
            runs[name] = b


def ms(name):
    b = runs.get(name)
    return b["real_time"] * SCALE[b["time_unit"]] if b else None


def cpu_ms(name):
    b = runs.get(name)
    return b["cpu_time"] * SCALE[b["time_unit"]] if b else None


def counter(name, key):
    b = runs.get(name)
    return b.get(key) if b else None


def fmt_ms(v):
    if v is None:
        return "–"
    if v < 1:
        return f"{v * 1000:.1f} µs"
    if v < 1000:
        return f"{v:.1f} ms"
    return f"{v / 1000:.2f} s"


def ratio(a, b):
    return f"{a / b:.2f}×" if a is not None and b else "–"


SIZES = [10, 1000, 10000, 100000]
rows = []
for label, bench, target in [
    ("read into the structure, backup included | bare QXmlStreamReader pass", "Read",
     {100000: "≤ 2×"}),
    ("write: format + save | QSaveFile of the same bytes", "Write", {100000: "≤ 3×"}),
    ("write as Yes saves, history on | QSaveFile of the same bytes", "WriteWithHistory|Write",
     {10000: "≤ 3×", 100000: "≤ 3×"}),
    ("console add in the file's own bytes, checked | the same read, its bytes saved as they are",
     "InPlaceAdd", {100000: "≤ 2×"}),
    ("parse alone, bytes in memory | bare QXmlStreamReader pass", "Parse|Read", {}),
    ("recovery of the file cut before its end tag | the strict parse of the whole file",
     "Recover|=Parse", {100000: "≤ 1.5×"}),
    ("format alone, bytes in memory | QSaveFile of the same bytes", "Format|Write", {}),
    ("start-up to the window shown | bare QTreeWidget window", "StartUp",
     {1000: "≤ 1.3×", 10000: "≤ 1.3×", 100000: "≤ 1.3×"}),
]:
    bench, _, floor = bench.partition("|")
    floor = floor or bench
    for n in SIZES:
        # "=Name": the floor is that benchmark itself, not its Floor.
        floor_name = floor[1:] if floor.startswith("=") else f"{floor}Floor"
        p, f = ms(f"BM_{bench}/{n}"), ms(f"BM_{floor_name}/{n}")
        rows.append((label, f"{n:,}".replace(",", " "), fmt_ms(p), fmt_ms(f), ratio(p, f),
                     target.get(n, "")))
    if bench == "Recover":
        # The most memory one recovery took beyond the bytes it was given, its tree included,
        # beside the size of the cut file.
        for n in (1000, 10000, 100000):
            file_mb = counter(f"BM_Recover/{n}", "file_MB")
            per_byte = counter(f"BM_Recover/{n}", "peak_bytes_per_file_byte")
            peak = per_byte * file_mb if file_mb and per_byte is not None else None
            rows.append(("peak memory of that recovery, its tree included | the size of the cut "
                         "file", f"{n:,}".replace(",", " "),
                         f"{peak:.1f} MB" if peak is not None else "–",
                         f"{file_mb:.1f} MB" if file_mb else "–",
                         f"{per_byte:.2f}×" if per_byte is not None else "–",
                         "≤ 10×" if n >= 10000 else ""))
# What a user waits for after closing the window (its question answered No) until the process has
# ended, beside the bare window's own end; the target is the time itself.
for n in (10000, 100000):
    p, f = ms(f"BM_EndAfterClose/{n}"), ms(f"BM_EndAfterCloseFloor/{n}")
    rows.append(("end of the process after the window's close | bare QTreeWidget window closed",
                 f"{n:,}".replace(",", " "), fmt_ms(p), fmt_ms(f), ratio(p, f),
                 "≤ 500 ms" if n == 100000 else ""))
# The console program as whole processes, beside xmlstarlet on the same file.
for label, bench, target in [
    ("console `add` of an entry, a whole process | xmlstarlet ed -L adding one", "ConsoleAdd",
     {8: "≤ 1.5×", 100000: "≤ 1.2×"}),
    ("console `enable` of the last disabled entry, a whole process | xmlstarlet ed -L "
     "setting its Disabled to False", "ConsoleEnable", {8: "≤ 1.5×", 100000: "≤ 1.2×"}),
    ("console `list`, a whole process | xmlstarlet sel printing Name and Path", "ConsoleList",
     {8: "≤ 1.5×", 100000: "≤ 1.5×"}),
]:
    for n in (8, 100000):
        p, f = ms(f"BM_{bench}/{n}"), ms(f"BM_{bench}Floor/{n}")
        rows.append((label, f"{n:,}".replace(",", " "), fmt_ms(p), fmt_ms(f), ratio(p, f),
                     target.get(n, "")))
# What any Qt console program takes to start and end, beside xmlstarlet's whole add: the part of
# the console rows at 8 entries that no work of the program's own can take away.
p, f = ms("BM_QtConsoleStart"), ms("BM_ConsoleAddFloor/8")
rows.append(("a Qt console program that starts and ends | xmlstarlet ed -L adding one", "8",
             fmt_ms(p), fmt_ms(f), ratio(p, f), ""))
# What any safe writer made with Qt takes for the same add: read, write the bytes with the entry to
# a new file, sync it, put it in place, sync the folder; beside xmlstarlet's add.
p = ms("BM_QtConsoleSafeAdd/8")
rows.append(("a Qt console program that adds the entry as a plain safe writer | xmlstarlet ed -L "
             "adding one", "8", fmt_ms(p), fmt_ms(f), ratio(p, f), ""))
for n in SIZES:
    p, f = counter(f"BM_StartUp/{n}", "peak_MB"), counter(f"BM_StartUpFloor/{n}", "peak_MB")
    rows.append(("peak memory at start-up | bare QTreeWidget window",
                 f"{n:,}".replace(",", " "),
                 f"{p:.0f} MB" if p else "–", f"{f:.0f} MB" if f else "–", ratio(p, f),
                 "≤ 1×" if n >= 1000 else ""))
for bench in ["Read", "Write"]:
    p = ms(f"BM_{bench}/100000")
    q = ms(f"BM_{bench}/10000")
    fp, fq = ms(f"BM_{bench}Floor/100000"), ms(f"BM_{bench}Floor/10000")
    rows.append((f"{bench.lower()}: 100 000 / 10 000 entries | the same for the floor", "",
                 ratio(p, q), ratio(fp, fq), "", "≤ 11×"))
for label, bench, target in [
    ("select a node (last Path / Name)", "SelectNode", "< 1 ms"),
    ("scroll the collapsed list a page down and paint it", "ScrollPage", "≤ 1.3×"),
    ("one keystroke in the text box on the last Path", "Keystroke", "< 1 ms"),
    ("check box focus in and out", "CheckBoxFocusInOut", "< 1 ms"),
    ("New AddOn", "NewAddOn/iterations:20", "≤ 1×"),
    ("Delete AddOn on the first entry", "DeleteAddOn/iterations:20", "≤ 1×"),
    ("Clear Structure", "ClearStructure/iterations:3", "≤ 1×"),
]:
    name, _, iterations = bench.partition("/")
    suffix = f"/{iterations}" if iterations else ""
    p, f = ms(f"BM_{name}{suffix}"), ms(f"BM_{name}Floor{suffix}")
    rows.append((f"window, 100 000 entries: {label} | the bare tree doing the same", "100 000",
                 fmt_ms(p), fmt_ms(f), ratio(p, f), target))

# Hostile inputs met at start-up, at two sizes each: the time beside its floor, then how both grow
# from the smaller size to the larger (linear growth is the ratio of the sizes). Processor time:
# these run in one thread, and on a shared machine it moves far less than the time on the clock.
for label, bench, unit, small, large in [
    ("start (processor time): Local AppData of many path parts, read from user.reg and mapped "
     "both ways | user.reg read, its backslashes counted", "LongLocalAppData", "parts", 20000,
     200000),
    ("start (processor time): libraryfolders.vdf listing many folders | the file read, its "
     "quotes counted", "ManyLibraryFolders", "folders", 10000, 80000),
    ("start (processor time): user.reg of keys 511 levels deep | the file read, its backslashes "
     "counted", "DeepKeys", "KiB", 1024, 8192),
    ("read (processor time) a launch file of empty elements `<a/>` | bare QXmlStreamReader pass",
     "EmptyElements", "elements", 50000, 500000),
]:
    for n in (small, large):
        p, f = cpu_ms(f"BM_{bench}/{n}"), cpu_ms(f"BM_{bench}Floor/{n}")
        rows.append((label, f"{n:,} {unit}".replace(",", " "), fmt_ms(p), fmt_ms(f), ratio(p, f),
                     ""))
    measure, floor = label.split(" | ")
    sizes = f"{large:,} / {small:,}".replace(",", " ")
    rows.append((f"{measure}: {sizes} {unit} | {floor}", "",
                 ratio(cpu_ms(f"BM_{bench}/{large}"), cpu_ms(f"BM_{bench}/{small}")),
                 ratio(cpu_ms(f"BM_{bench}Floor/{large}"), cpu_ms(f"BM_{bench}Floor/{small}")), "",
                 f"≈ {large / small:.0f}× (linear)"))
# Memory per byte of the file: what the structure holds after a read, and the most the read took
# beyond what the process had before (the file's bytes and the parser's included).
for label, name in [("500 000 empty elements `<a/>`", "BM_EmptyElements/500000"),
                    ("500 000 nested pairs `<a><a/></a>`", "BM_NestedElements/1000000"),
                    ("1 000 000 empty elements of different names `<n1a2/>`",
                     "BM_DistinctNames/1000000"),
                    ("1 000 000 elements of different short values `<a>1a2</a>`",
                     "BM_DistinctValues/1000000"),
                    ("10 000 entries as users have them", "BM_PlainEntries/10000")]:
    for what, key in [("memory of the structure after reading", "tree_bytes_per_file_byte"),
                      ("peak memory while reading", "peak_bytes_per_file_byte")]:
        v = counter(name, key)
        rows.append((f"{what} {label} | the file's size", "", f"{v:.1f}×" if v else "–", "1×",
                     "", "≤ 10×"))

# The window started on hostile launch files, up to the moment it is shown with what it read.
for label, case in [("6 MB: 1 500 000 empty elements, then a damaged tag", "limit_6MB"),
                    ("50 MB: 12 500 000 empty elements, then a damaged tag", "limit_50MB"),
                    ("larger than 64 MiB", "larger_than_64MiB"),
                    ("30 MB damaged in its first entry (90 000 entries)",
                     "damaged_30MB/iterations:3"),
                    ("`</x><y>` 200 times before an entry", "stray_elements"),
                    ("hand-made comments `<!- x ->`, `<! -- y -->`", "hand_made_comments"),
                    ("an entry of 127 unclosed tags between two sound ones",
                     "entry_of_127_unclosed")]:
    p, f = ms(f"BM_HostileToWindow/{case}"), ms("BM_HostileToWindowFloor")
    rows.append((f"window shown on a hostile launch file: {label} | the window without a file",
                 "", fmt_ms(p), fmt_ms(f), ratio(p, f), "< 2 s"))

# A save into a history folder that holds a million files: the save looks at the few versions its
# list names, and without the list (a folder an earlier program left) at a bounded number of names.
for label, name, target in [("save, history folder of 1 000 000 files", "SaveIntoLargeHistory",
                             "≤ 2×"),
                            ("first save into that folder without its list (1000 names looked "
                             "at)", "SaveIntoLargeHistoryWithoutList", "≤ 10×")]:
    p, f = ms(f"BM_{name}"), ms("BM_SaveIntoLargeHistoryFloor")
    rows.append((f"{label} | the same save, empty history", "10", fmt_ms(p), fmt_ms(f), ratio(p, f),
                 target))
p, f = counter("BM_SaveIntoLargeHistory", "peak_MB"), counter("BM_SaveIntoLargeHistoryFloor",
                                                                "peak_MB")
rows.append(("peak memory of those saves (MB) | the same save, empty history", "10",
             f"{p:.0f}" if p else "–", f"{f:.0f}" if f else "–", ratio(p, f), "≤ 1.5×"))

# Elements at the reader's attribute limit, and one beyond it, in 4 MB files: the read beside a
# plain launch file of the same size.
for label, name in [("read, 4 MB of elements with 64 attributes each", "ReadElementsAtTheAttributeLimit"),
                    ("refuse, one element beyond 64 attributes", "RefuseOneElementWithTooManyAttributes")]:
    p, f = ms(f"BM_{name}"), ms("BM_ReadPlainFile")
    rows.append((f"{label} | plain launch file of 4 MB", "", fmt_ms(p), fmt_ms(f), ratio(p, f),
                 "≤ 2×"))

print("| measure | floor | entries | program | floor | ratio | target |")
print("|---|---|---|---|---|---|---|")
for label, n, p, f, r, t in rows:
    measure, floor = label.split(" | ")
    print(f"| {measure} | {floor} | {n} | {p} | {f} | {r} | {t} |")
