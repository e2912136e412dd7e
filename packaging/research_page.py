#!/usr/bin/env python3
"""Makes the research basis a page of the browser build: RESEARCH_BASIS.md as
HTML, in the page's colours and type sizes, readable on a phone and offline
(it is one of the build's files, so the service worker keeps it).

    research_page.py RESEARCH_BASIS.md OUT.html

A phone cannot open a .md file; every browser opens this one.
"""

import html
import os
import sys

import markdown

TEMPLATE = """<!doctype html>
<html lang="ko">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta name="theme-color" content="#f8f9fe">
<title>{title}</title>
<link rel="icon" type="image/png" sizes="192x192" href="icons/hwirodam-192.png">
<link rel="stylesheet" href="research.css">
</head>
<body>
<main>
{body}
</main>
</body>
</html>
"""


def page(source_text):
    converter = markdown.Markdown(extensions=["sane_lists", "tables"], output_format="html")
    body = converter.convert(source_text)
    title = "휘로담"
    for line in source_text.splitlines():
        if line.startswith("# "):
            title = line[2:].strip()
            break
    # The English summary, the document's last section, reads in English
    # (a screen reader changes its voice for it).
    head = "<h2>English summary</h2>"
    if head in body:
        before, after = body.split(head, 1)
        body = before + '<section lang="en">\n' + head + after + "\n</section>"
    return TEMPLATE.format(title=html.escape(title), body=body)


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: research_page.py RESEARCH_BASIS.md OUT.html\n")
        return 2
    with open(argv[1], encoding="utf-8") as f:
        text = page(f.read())
    tmp = argv[2] + ".tmp"
    with open(tmp, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    os.replace(tmp, argv[2])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
