#!/usr/bin/env python3
"""Keeps a tab-separated text table (content/Tumbel/Script/TQ.txt) in the game's eleven
language columns and fills it from translation files.

    tqcolumns.py TABLE                 rewrite TABLE with the eleven columns in their order:
                                       cells of columns it has are kept, a missing column
                                       or a short row gets empty cells (a row that lost its
                                       final TAB in a merge is read as it stands)
    tqcolumns.py TABLE --add FILE ...  also merge each FILE (same form: a heading line that
                                       starts with TEXT_ID and names some language columns,
                                       then one line per key): its non-empty cells replace
                                       the table's; keys the table lacks are appended
    tqcolumns.py TABLE --check         write nothing; list every key with an empty cell
                                       and exit 1 when there is one

Every cell of the written table ends with a TAB, the last of a line included; lines end
with a newline. Keys keep their order; a key listed twice keeps its first line and is
reported.
"""
import sys

COLUMNS = ["english", "russian", "french", "italian", "german", "spanish", "japanese", "korean",
           "chinesesimple", "chinesetraditional", "brazilianportuguese"]


def read_table(path):
    """(headings, {key: {heading: text}}, [keys in order]) of one table file."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    if not lines or not lines[0].startswith("TEXT_ID"):
        sys.exit("%s: the first line must be the heading line (TEXT_ID ...)" % path)
    headings = lines[0].rstrip("\t").split("\t")
    for name in headings[1:]:
        if name not in COLUMNS:
            sys.exit("%s: unknown column %r (known: %s)" % (path, name, ", ".join(COLUMNS)))
    rows, order = {}, []
    for number, line in enumerate(lines[1:], start=2):
        if not line.strip():
            continue
        cells = line.split("\t")
        if cells and cells[-1] == "":
            cells.pop()
        key = cells[0]
        if len(cells) > len(headings):
            sys.exit("%s:%d: %d cells for %d columns" % (path, number, len(cells), len(headings)))
        if key in rows:
            print("%s:%d: key %s listed again; the first line is kept" % (path, number, key), file=sys.stderr)
            continue
        rows[key] = {headings[i]: cells[i] for i in range(1, len(cells))}
        order.append(key)
    return headings, rows, order


def main(argv):
    if len(argv) < 2:
        sys.exit(__doc__)
    table = argv[1]
    rest = argv[2:]
    check = "--check" in rest
    adds = []
    if "--add" in rest:
        adds = [a for a in rest[rest.index("--add") + 1:] if a != "--check"]
    _, rows, order = read_table(table)
    for path in adds:
        _, extra, extra_order = read_table(path)
        for key in extra_order:
            if key not in rows:
                rows[key] = {}
                order.append(key)
            for column, text in extra[key].items():
                if text:
                    rows[key][column] = text
    missing = [(key, [c for c in COLUMNS if not rows[key].get(c)]) for key in order]
    missing = [(key, cols) for key, cols in missing if cols]
    if check:
        for key, cols in missing:
            print("%s: no text in %s" % (key, ", ".join(cols)))
        return 1 if missing else 0
    with open(table, "w", encoding="utf-8", newline="\n") as f:
        f.write("TEXT_ID\t" + "\t".join(COLUMNS) + "\t\n")
        for key in order:
            f.write(key + "\t" + "".join(rows[key].get(c, "") + "\t" for c in COLUMNS) + "\n")
    if missing:
        print("%d keys still lack texts (run with --check to list them)" % len(missing), file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
