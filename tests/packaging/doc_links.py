#!/usr/bin/env python3
"""Follows every link of the installed documentation, as a reader would.

    doc_links.py DOC_DIR

Starts at DOC_DIR/README.md and follows each relative link (and picture) of every Markdown file
it reaches: the file must be there inside DOC_DIR, and a #fragment must name a heading of the
Markdown file it points into. Links to other sites are not followed. Prints one line per broken
link and exits 1 if there is any.
"""
import pathlib
import re
import sys
import urllib.parse

LINK = re.compile(r"!?\[(?:[^\]\\]|\\.)*\]\(\s*<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)")


def prose(text):
    """The text without fenced code blocks and inline code, where brackets are not links."""
    text = re.sub(r"^(```|~~~).*?^\1[^\n]*$", "", text, flags=re.S | re.M)
    return re.sub(r"`[^`\n]*`", "", text)


def anchors(text):
    """The fragments a Markdown file's headings give, as GitHub makes them."""
    found = set()
    for heading in re.findall(r"^#{1,6}\s+(.*?)\s*#*\s*$", prose(text), flags=re.M):
        heading = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", heading)
        slug = re.sub(r"[^\w\- ]", "", heading.lower()).replace(" ", "-")
        candidate, n = slug, 1
        while candidate in found:
            candidate, n = f"{slug}-{n}", n + 1
        found.add(candidate)
    return found


def main():
    root = pathlib.Path(sys.argv[1]).resolve()
    start = root / "README.md"
    queue, seen, broken, followed = [start], {start}, [], 0
    while queue:
        page = queue.pop()
        text = page.read_text(encoding="utf-8")
        for target in LINK.findall(prose(text)):
            if re.match(r"^[a-z][a-z0-9+.-]*:", target, flags=re.I):
                continue  # another site, or mailto:
            followed += 1
            path, _, fragment = target.partition("#")
            where = (page.parent / urllib.parse.unquote(path)).resolve() if path else page
            shown = f"{page.relative_to(root)}: {target}"
            if root not in where.parents and where != root:
                broken.append(f"{shown}: outside {root}")
            elif not where.exists():
                broken.append(f"{shown}: no such file")
            elif fragment and where.suffix == ".md" and fragment not in anchors(
                    where.read_text(encoding="utf-8")):
                broken.append(f"{shown}: no heading #{fragment}")
            elif where.suffix == ".md" and where not in seen:
                seen.add(where)
                queue.append(where)
    for line in broken:
        print(f"broken link: {line}")
    print(f"{followed} links of {len(seen)} Markdown files followed, {len(broken)} broken")
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main())
