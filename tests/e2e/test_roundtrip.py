"""The translators' round trip through a spreadsheet: the export opened and saved again by Excel or
LibreOffice, repaired by 7rvk-convert --repair, and installed in test mode byte for byte as the
export itself installs."""
import csv
import io
import os

import pytest

from endtoend import SOURCE, readat

EXPORT = os.path.join(SOURCE, "res", "chinese-tester.csv")


def saved(how):
    """The stand-in export as a spreadsheet saves it: only the fields that need it quoted."""
    with open(EXPORT, "rb") as f:
        rows = list(csv.reader(io.StringIO(f.read().decode("utf-8"), newline="")))
    sep = "\t" if how == "unicode-text" else ","
    out = io.StringIO(newline="")
    csv.writer(out, delimiter=sep, quoting=csv.QUOTE_MINIMAL, lineterminator="\r\n").writerows(rows)
    text = out.getvalue()
    if how == "csv-utf8":
        return b"\xef\xbb\xbf" + text.encode("utf-8")  # Excel's "CSV UTF-8", with its mark
    if how == "csv-gbk":
        return text.encode("gbk")  # Excel's "CSV" on Chinese Windows
    return text.encode("utf-16")  # Excel's "Unicode text": UTF-16 after its mark, tabs


@pytest.mark.parametrize("how", ["csv-utf8", "csv-gbk", "unicode-text"])
def test_spreadsheet_save_repairs_to_the_export_and_installs_as_it(how, game, run, program, facts):
    g = game()
    (g / "7rvktest").mkdir()
    (g / "saved.csv").write_bytes(saved(how))
    convert = program.tool("7rvk-convert")

    # As saved, test mode's converter keeps no row of it: the quotes are gone.
    r = run(g, args=["saved.csv"], exe=convert)
    assert r.status == 1

    r = run(g, args=["--repair", "saved.csv", "7rvktest/English.csv"], exe=convert)
    assert r.status == 0
    with open(EXPORT, "rb") as f:
        export = f.read()
    assert (g / "7rvktest" / "English.csv").read_bytes() == export, "the repair is not the export"

    r = run(g, "1\n")
    assert r.status == 0
    with open(facts.chinese_csv, "rb") as f:
        converted = f.read().replace(b"\r\n", b"\n")
    asset = facts.asset(g)
    assert readat(asset, facts.region_start, len(converted)) == converted, "the region does not hold the export"
    rest = facts.region_end - facts.region_start - len(converted)
    assert readat(asset, facts.region_start + len(converted), rest) == b"\0" * rest


def test_repair_never_writes_over_its_input_or_a_file_that_is_no_table(game, run, program, console, digest, standin,
                                                                        facts):
    """The repaired table goes to a new file beside OUTPUT and takes its place only when OUTPUT
    may be replaced: never the input by any name or link, never the game file, never a file that
    is no table. A table that cannot be repaired writes nothing at all."""
    g = game()
    sheet = saved("csv-utf8")
    (g / "saved.csv").write_bytes(sheet)
    os.symlink("saved.csv", g / "link.csv")
    (g / "notes.txt").write_bytes(b"notes\n")
    convert = program.tool("7rvk-convert")
    for output, report in [("saved.csv", "convert-outputistable"), ("link.csv", "convert-outputistable"),
                           (facts.asset(), "convert-outputisgame"),
                           ("notes.txt", "convert-outputnottable")]:
        r = run(g, args=["--repair", "saved.csv", output], exe=convert)
        assert r.status == 2, output
        assert r.out == console(f"@texts/{report}"), output
    assert (g / "saved.csv").read_bytes() == sheet
    assert (g / "notes.txt").read_bytes() == b"notes\n"
    assert digest(facts.asset(g)) == digest(standin)

    (g / "cut.csv").write_bytes(sheet[: len(sheet) // 2].rsplit(b",", 1)[0] + b',"never closed\r\n')
    r = run(g, args=["--repair", "cut.csv", "new.csv"], exe=convert)
    assert r.status == 1
    assert r.out.endswith(console("双引号直到文件末尾都没有闭合（表头为第1行）。请在该行中补上右引号，或删去多余的引号。\n",
                                  "无法修复这个表格，没有写入任何文件。\n"))
    assert sorted(p.name for p in g.iterdir()) == sorted([facts.asset_folder, "cut.csv", "link.csv", "notes.txt",
                                                          "saved.csv"])
