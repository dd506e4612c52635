"""Writes a long PDF whose pages tell apart by colour: each page has a 100 pt
square at (72, 150) from its top-left corner, its colour from the page number
and the version (block_colour below), "Page N" above it, and "Version V" on
the last page.

long_pdf.py PATH PAGES VERSION [--pieces N --gap SECONDS | --rename]
  --pieces: truncate PATH, then write it in N pieces GAP seconds apart, as a
            LaTeX run rewrites its output in place;
  --rename: write PATH.part and rename it over PATH.
long_pdf.py --colour PAGE VERSION prints the square's colour as "R G B"."""
import os
import sys
import time


def block_colour(page, version):
    # page is 1-based; every page of every version has its own colour, and
    # neighbouring pages differ by 10 in green.
    return (40 + 70 * (version % 3), 20 + (page % 20) * 10, 20 + (page // 20) * 2)


def pdf(pages, version):
    objs = [b"<< /Type /Catalog /Pages 2 0 R >>", None,
            b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
    kids = []
    for n in range(1, pages + 1):
        r, g, b = block_colour(n, version)
        text = b"BT /F1 24 Tf 72 696 Td (Page %d) Tj ET" % n
        if n == pages:
            text += b" BT /F1 24 Tf 72 400 Td (Version %d) Tj ET" % version
        stream = b"%.4f %.4f %.4f rg 72 542 100 100 re f 0 g " % (r / 255, g / 255, b / 255) + text
        objs.append(b"<< /Length %d >>\nstream\n" % len(stream) + stream + b"\nendstream")
        contents = len(objs)
        objs.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R"
                    b" /Resources << /Font << /F1 3 0 R >> >> >>" % contents)
        kids.append(b"%d 0 R" % len(objs))
    objs[1] = b"<< /Type /Pages /Kids [" + b" ".join(kids) + b"] /Count %d >>" % pages
    return serialise(objs)


def serialise(objs):
    """The file of objects 1..n (object 1 the catalogue), with its cross-reference table."""
    out = bytearray(b"%PDF-1.4\n")
    offs = []
    for i, o in enumerate(objs, 1):
        offs.append(len(out))
        out += b"%d 0 obj\n" % i + o + b"\nendobj\n"
    x = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1)
    for o in offs:
        out += b"%010d 00000 n \n" % o
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, x)
    return bytes(out)


def main(args):
    if args[0] == "--colour":
        print(*block_colour(int(args[1]), int(args[2])))
        return
    path, pages, version = args[0], int(args[1]), int(args[2])
    data = pdf(pages, version)
    if "--rename" in args:
        with open(path + ".part", "wb") as f:
            f.write(data)
        os.rename(path + ".part", path)
    elif "--pieces" in args:
        pieces = int(args[args.index("--pieces") + 1])
        gap = float(args[args.index("--gap") + 1])
        size = len(data) // pieces + 1
        fd = os.open(path, os.O_WRONLY | os.O_TRUNC)
        try:
            for at in range(0, len(data), size):
                time.sleep(gap)
                os.write(fd, data[at:at + size])
        finally:
            os.close(fd)
    else:
        with open(path, "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main(sys.argv[1:])
