#!/usr/bin/env python3
"""Checks what Windows programs import, as the loader reads their import tables: only DLLs that
Windows always takes from its own folder, whatever lies beside the program or in the current
folder, and no function that starts a process (a command processor or any other program).

usage: imports.py EXE...            exit 1, naming each offending import
       imports.py --refuses EXE     exit 0 when EXE imports winmm and system(), and the check
                                    names both: the check itself can fail
"""
import re
import struct
import sys

# The KnownDLLs of every Windows the program runs on (7 to 11): the loader maps these from the
# system folder and never searches for them. winmm, version, dbghelp and the like are not among
# them, and a copy of one of those in the game folder would be loaded instead.
KNOWN = {
    "ADVAPI32.DLL", "COMDLG32.DLL", "GDI32.DLL", "IMAGEHLP.DLL", "IMM32.DLL", "KERNEL32.DLL",
    "MSVCRT.DLL", "NORMALIZ.DLL", "NSI.DLL", "OLE32.DLL", "OLEAUT32.DLL", "PSAPI.DLL",
    "SECHOST.DLL", "SETUPAPI.DLL", "SHELL32.DLL", "SHLWAPI.DLL", "USER32.DLL", "WLDAP32.DLL",
    "WS2_32.DLL", "NTDLL.DLL",
}

# Every way a program starts another: the run-time library's system, popen, spawn and exec
# families, and Windows' own.
STARTS = re.compile(r"^(_?w?system|_w?popen|_w?spawn\w*|_w?exec[lv]\w*|CreateProcess\w*|ShellExecute\w*|WinExec)$",
                    re.IGNORECASE)


def imports(path):
    """{DLL name: [function names, or #ordinals]} of a 64-bit PE file."""
    data = open(path, "rb").read()
    u16 = lambda o: struct.unpack_from("<H", data, o)[0]
    u32 = lambda o: struct.unpack_from("<I", data, o)[0]
    u64 = lambda o: struct.unpack_from("<Q", data, o)[0]
    pe = u32(0x3C)
    assert data[pe:pe + 4] == b"PE\0\0", f"{path}: not a PE file"
    opt = pe + 24
    assert u16(opt) == 0x20B, f"{path}: not a 64-bit program"
    sections = []
    for i in range(u16(pe + 6)):
        s = opt + u16(pe + 20) + 40 * i
        sections.append((u32(s + 12), max(u32(s + 8), u32(s + 16)), u32(s + 20)))

    def offset(rva):
        for start, size, raw in sections:
            if start <= rva < start + size:
                return raw + rva - start
        raise ValueError(f"{path}: rva {rva:#x} outside every section")

    def cstring(o):
        return data[o:data.index(b"\0", o)].decode("ascii")

    found = {}
    d = offset(u32(opt + 112 + 8))
    while u32(d + 12):
        names = []
        lookup = u32(d) or u32(d + 16)  # the lookup table, else the address table before binding
        t = offset(lookup)
        while u64(t):
            entry = u64(t)
            names.append(f"#{entry & 0xFFFF}" if entry >> 63 else cstring(offset(entry & 0x7FFFFFFF) + 2))
            t += 8
        found.setdefault(cstring(offset(u32(d + 12))), []).extend(names)
        d += 20
    return found


def problems(path):
    out = []
    for dll, names in imports(path).items():
        if dll.upper() not in KNOWN:
            out.append(f"{path}: imports {dll}, which Windows may load from the program's folder")
        for name in names:
            if STARTS.match(name):
                out.append(f"{path}: imports {name} from {dll}, which starts a process")
    return out


def main(args):
    if args[:1] == ["--refuses"]:
        found = problems(args[1])
        want = ["WINMM.DLL", "system"]
        missed = [w for w in want if not any(w.lower() in p.lower() for p in found)]
        for p in found:
            print("refused:", p)
        if missed:
            print(f"FAIL: the check does not refuse {missed} in {args[1]}", file=sys.stderr)
            return 1
        return 0
    failed = []
    for path in args:
        listed = imports(path)
        print(f"{path}: " + "; ".join(f"{dll} ({len(names)})" for dll, names in listed.items()))
        failed += problems(path)
    for p in failed:
        print("FAIL:", p, file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
