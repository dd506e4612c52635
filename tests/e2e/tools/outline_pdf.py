"""Writes a long PDF with a three-level outline and a link on every page.

outline_pdf.py PATH PAGES ENTRIES
  Each page shows "Page N" and a 100 pt square at (72, 150) from its top-left
  corner in the colour block_colour gives it; the square is a link to the
  last page, 100 pt below its top. The outline is chapters of four sections
  of four subsections (21 entries a chapter, about ENTRIES in all), in page
  order, each to 100 pt below its page's top.
  Prints "LAST_SECTION_PAGE LAST_PAGE" (1-based): the target of the last
  entry on show when the first level is unfolded, and the links' target.
outline_pdf.py --colour PAGE prints the square's colour as "R G B"."""
import sys

from long_pdf import serialise


def block_colour(page):
    # Distinct for every page up to 8,000 or so, and far from the themes' greys.
    return (200 - (page % 40) * 4, 30 + (page // 40) * 3 % 200, 60 + (page % 7) * 20)


def pdf(pages, entries):
    objs = [None, None, b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>", None]
    page_objs = []
    # Page objects first: every number is known before the outline names it.
    first_page = len(objs) + 1
    for n in range(1, pages + 1):
        page_objs.append(first_page + 2 * (n - 1) + 1)
    for n in range(1, pages + 1):
        r, g, b = block_colour(n)
        stream = (b"%.4f %.4f %.4f rg 72 542 100 100 re f 0 g BT /F1 24 Tf 72 696 Td (Page %d) Tj ET"
                  % (r / 255, g / 255, b / 255, n))
        objs.append(b"<< /Length %d >>\nstream\n" % len(stream) + stream + b"\nendstream")
        link = (b"<< /Type /Annot /Subtype /Link /Border [0 0 0] /Rect [72 542 172 642]"
                b" /Dest [%d 0 R /XYZ 0 692 null] >>" % page_objs[-1])
        objs.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R"
                    b" /Resources << /Font << /F1 3 0 R >> >> /Annots [%s] >>" % (len(objs), link))
    chapters = max(1, entries // 21)
    leaves = chapters * 16

    def page_of(leaf):
        return leaf * pages // leaves

    def add(title, page, parent):
        objs.append(None)
        num = len(objs)
        return [num, b"<< /Title (%s) /Parent %d 0 R /Dest [%d 0 R /XYZ 0 692 null]"
                % (title, parent, page_objs[page]), []]

    def finish(level):
        for i, (num, body, kids) in enumerate(level):
            if i > 0:
                body += b" /Prev %d 0 R" % level[i - 1][0]
            if i + 1 < len(level):
                body += b" /Next %d 0 R" % level[i + 1][0]
            if kids:
                body += b" /First %d 0 R /Last %d 0 R /Count %d" % (kids[0][0], kids[-1][0], len(kids))
                finish(kids)
            objs[num - 1] = body + b" >>"

    top = []
    leaf = 0
    last_section_page = 0
    for c in range(1, chapters + 1):
        chapter = add(b"Chapter %d" % c, page_of(leaf), 4)
        for s in range(1, 5):
            section = add(b"Section %d.%d" % (c, s), page_of(leaf), chapter[0])
            last_section_page = page_of(leaf)
            for u in range(1, 5):
                section[2].append(add(b"Subsection %d.%d.%d" % (c, s, u), page_of(leaf), section[0]))
                leaf += 1
            chapter[2].append(section)
        top.append(chapter)
    finish(top)
    objs[0] = b"<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R /PageMode /UseOutlines >>"
    objs[1] = b"<< /Type /Pages /Kids [%s] /Count %d >>" % (b" ".join(b"%d 0 R" % p for p in page_objs), pages)
    objs[3] = b"<< /Type /Outlines /First %d 0 R /Last %d 0 R /Count %d >>" % (top[0][0], top[-1][0], len(top))
    return serialise(objs), last_section_page + 1


def main(args):
    if args[0] == "--colour":
        print(*block_colour(int(args[1])))
        return
    data, last_section = pdf(int(args[1]), int(args[2]))
    with open(args[0], "wb") as f:
        f.write(data)
    print(last_section, int(args[1]))


main(sys.argv[1:])
