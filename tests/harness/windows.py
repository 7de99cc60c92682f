"""colv-desktop.exe's headers and resources judged as Windows reads them (tests/platform/windows, tests/release).

    from harness import windows
    wrong = windows.check(objdump_p_output, exe_bytes, "1.0", [folders it must not name])
"""

import re
import struct

from release.check_versions import RT_GROUP_ICON, RT_ICON, check_exe, pe_resources

# What every Windows since 7 has in System32; msvcrt is the C runtime mingw-w64 links to.
WINDOWS_DLLS = {"advapi32.dll", "gdi32.dll", "glu32.dll", "kernel32.dll", "msvcrt.dll", "opengl32.dll",
                "user32.dll", "winmm.dll"}
ICON_SIZES = {16, 24, 32, 48, 64, 256}


def check(headers, data, version, paths):
    wrong = []
    if "file format pei-x86-64" not in headers:
        wrong.append("not a 64-bit x86 PE program")
    subsystem = re.search(r"^Subsystem\s+\S+\s+\((.*)\)$", headers, re.M)
    if not subsystem or subsystem.group(1) != "Windows CUI":
        wrong.append(f"subsystem {subsystem.group(1) if subsystem else None!r}, not a console program (Windows CUI)")
    stamp = re.search(r"^Time/Date\s+(.*)$", headers, re.M)
    if not stamp or not stamp.group(1).startswith("Thu Jan  1 00:00:00 1970"):
        wrong.append(f"the header's build time is {stamp.group(1) if stamp else None!r}, not none (0)")
    for flag in ("HIGH_ENTROPY_VA", "DYNAMIC_BASE", "NX_COMPAT"):
        if not re.search(rf"^\s+{flag}$", headers, re.M):
            wrong.append(f"DllCharacteristics lacks {flag}")
    dlls = {d.lower() for d in re.findall(r"^\s+DLL Name: (\S+)$", headers, re.M)}
    if not dlls:
        wrong.append("imports no DLL at all")
    if dlls - WINDOWS_DLLS:
        wrong.append(f"imports DLLs that do not come with Windows: {sorted(dlls - WINDOWS_DLLS)}")

    resources = pe_resources(data)
    group = resources.get((RT_GROUP_ICON, "GLUT_ICON"))
    if not group:
        wrong.append(f"no icon group GLUT_ICON among the resources {sorted(map(str, resources))}")
    else:
        count = struct.unpack_from("<H", group[0], 4)[0]
        sizes = {struct.unpack_from("<B", group[0], 6 + 14 * k)[0] or 256 for k in range(count)}
        if sizes != ICON_SIZES:
            wrong.append(f"the icon's sizes are {sorted(sizes)}, not {sorted(ICON_SIZES)}")
        pictures = [b for (kind, _), each in resources.items() if kind == RT_ICON for b in each]
        if len(pictures) != count or not all(p.startswith(b"\x89PNG") for p in pictures):
            wrong.append(f"the icon group lists {count} pictures; {len(pictures)} icons are there, not all PNG")
    wrong += check_exe(data, version)
    for path in paths:
        if path.encode() in data or path.encode("utf-16-le") in data:
            wrong.append(f"names the folder {path}")
    return wrong
