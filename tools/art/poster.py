"""Draws the launcher's poster (art/form/background.jpg, and background_2x.jpg
at twice the pixels) with ImageMagick.

Every element is drawn from shapes, gradients and text; nothing is read from
outside this directory apart from the Carlito and DejaVu fonts. All places
below are 1x pixels; the drawing multiplies them by its scale k, so the 2x
poster is drawn at its own size (sharp text and edges), not enlarged.
"""

import os

from common import FONT_BOLD, FONT_REG, FONT_ITALIC, im, shield, halvex_mark, text_size

W, H = 740, 357

# Layout of the areas the program itself draws on top of the picture.
BUTTON_BOX = (512, 312, 671, 345)       # Download button, x0 y0 x1 y1 inclusive
LOGO_BOX = (608, 24, 681, 73)           # hot spot over the maker's logo
CHECK_BOX = (11, 336, 23, 349)          # "don't show" check box
FOOTER_Y = 330                          # plain strip along the bottom
ORANGE = (255, 128, 0)

# The box shot: corners of the front face and of the spine, as seen in 3-D.
FRONT = [(86, 44), (226, 56), (226, 288), (86, 300)]      # tl tr br bl
SPINE = [(56, 54), (86, 44), (86, 300), (56, 290)]


def rgb(c, a=None):
    if a is None:
        return "rgb(%d,%d,%d)" % c
    return "rgba(%d,%d,%d,%.3f)" % (c + (a,))


class Scale:
    """Multiplies 1x places by k. k == 1 keeps every number as written, so the
    1x poster stays byte for byte what it was before the 2x one existed."""

    def __init__(self, k):
        self.k = k

    def __call__(self, v):
        return v * self.k

    def last(self, v):
        """The last pixel of an inclusive range ending at pixel v at 1x."""
        return (v + 1) * self.k - 1

    def pts(self, *vs):
        return tuple(v * self.k for v in vs)


def background(tmp, n):
    """Warm gradient, pale to the right, with a glow behind the box and soft arcs."""
    w, h = n(W), n(H)
    out = os.path.join(tmp, "bg%d.png" % n.k)
    path = lambda *v: "path 'M %s,%s C %s,%s %s,%s %s,%s'" % n.pts(*v)
    im(["-size", "%dx%d" % (w, h), "xc:white",
        "-sparse-color", "Shepards",
        "0,0 rgb(255,138,20) 0,%d rgb(246,112,0) " % h +
        "%d,%d rgb(255,150,40) %d,%d rgb(255,196,110) %d,%d rgb(255,190,104) "
        "%d,%d rgb(255,226,172) %d,0 rgb(255,247,232) %d,%d rgb(255,240,216)"
        % (n.pts(170, 170, 330, 60, 330, 300, 520, 180) + (n.last(739), n.last(739), h)),
        # a light glow behind the product box
        "(", "-size", "%dx%d" % n.pts(420, 420),
        "radial-gradient:rgba(255,236,170,0.85)-rgba(255,200,90,0)",
        ")", "-geometry", "%d%d" % n.pts(-70, -40), "-compose", "screen", "-composite",
        # broad swooshes sweeping up to the right
        "(", "-size", "%dx%d" % (w, h), "xc:none", "-fill", "none",
        "-stroke", "rgba(255,255,255,0.40)", "-strokewidth", n(26),
        "-draw", path(-40, 300, 200, 250, 420, 300, 780, 130),
        "-stroke", "rgba(255,255,255,0.28)", "-strokewidth", n(9),
        "-draw", path(-40, 250, 220, 215, 440, 255, 780, 80),
        "-stroke", "rgba(255,255,255,0.22)", "-strokewidth", n(3),
        "-draw", path(-40, 330, 210, 290, 470, 330, 780, 175),
        "-blur", "0x%s" % n(3), ")", "-compose", "over", "-composite",
        # a faint print grain from a fixed hash of the pixel's place, so that
        # every run makes the same file
        "-fx", "h = sin(i * 12.9898 + j * 78.233) * 43758.5453; u + 0.02 * (h - floor(h) - 0.5)",
        out])
    return out


def box_front(tmp, n):
    """The printed front of the product box, flat, at twice the final size."""
    fw, fh = n(280), n(512)
    out = os.path.join(tmp, "front%d.png" % n.k)
    badge = os.path.join(tmp, "front_badge%d.png" % n.k)
    shield(badge, n(150), n(176), top=(255, 170, 40), bottom=(226, 70, 0),
           rim=(255, 255, 255), letter_colour=(255, 255, 255), k=n.k)
    arc = lambda *v: "path 'M %s,%s C %s,%s %s,%s %s,%s'" % n.pts(*v)
    im(["-size", "%dx%d" % (fw, fh), "gradient:rgb(56,58,66)-rgb(18,18,22)",
        # orange band at the foot of the box
        "(", "-size", "%dx%d" % (fw, n(150)), "gradient:rgb(255,146,20)-rgb(214,78,0)", ")",
        "-geometry", "+0+%d" % (fh - n(150)), "-compose", "over", "-composite",
        # a glowing arc over the dark part
        "(", "-size", "%dx%d" % (fw, fh), "xc:none", "-fill", "none",
        "-stroke", "rgba(255,150,30,0.9)", "-strokewidth", n(6),
        "-draw", arc(-20, 250, 80, 214, 200, 236, 300, 160),
        "-stroke", "rgba(255,210,120,0.55)", "-strokewidth", n(2),
        "-draw", arc(-20, 266, 90, 232, 200, 252, 300, 178),
        "-blur", "0x%s" % n(1.2), ")", "-composite",
        # thin rule above the orange band
        "-fill", "rgb(255,220,150)",
        "-draw", "rectangle 0,%d %d,%d" % (fh - n(152), fw, n.last(512 - 149)),
        badge, "-geometry", "+%d+%d" % n.pts(65, 40), "-composite",
        "-fill", "rgb(255,180,70)", "-font", FONT_BOLD, "-pointsize", n(24),
        "-gravity", "north", "-kerning", n(6), "-annotate", "+0+%d" % n(236), "HALVEX",
        "-kerning", "0", "-fill", "white", "-pointsize", n(52),
        "-annotate", "+0+%d" % n(268), "Web Guard",
        "-fill", "rgb(205,205,212)", "-font", FONT_REG, "-pointsize", n(20),
        "-annotate", "+0+%d" % n(324), "INTERNET SECURITY",
        "-gravity", "south", "-font", FONT_BOLD, "-pointsize", n(80), "-fill", "white",
        "-annotate", "+0+%d" % n(26), "2009",
        "-gravity", "northwest",
        out])
    return out


def box_spine(tmp, n):
    sw, sh = n(80), n(512)
    out = os.path.join(tmp, "spine%d.png" % n.k)
    im(["-size", "%dx%d" % (sw, sh), "gradient:rgb(44,46,52)-rgb(14,14,18)",
        "(", "-size", "%dx%d" % (sw, n(150)), "gradient:rgb(236,120,10)-rgb(180,60,0)", ")",
        "-geometry", "+0+%d" % (sh - n(150)), "-compose", "over", "-composite",
        # lettering running up the spine
        "-font", FONT_BOLD, "-gravity", "center",
        "-fill", "white", "-pointsize", n(40), "-annotate", "270x270+0%+d" % n(-120), "Web Guard",
        "-fill", "rgb(255,180,70)", "-pointsize", n(20), "-kerning", n(4),
        "-annotate", "270x270+0%+d" % n(20), "HALVEX",
        "-kerning", "0", "-fill", "white", "-pointsize", n(36),
        "-annotate", "270x270+0%+d" % n(176), "2009",
        "+gravity",
        out])
    return out


def quad(points, fw, fh):
    (x0, y0), (x1, y1), (x2, y2), (x3, y3) = points
    return ("0,0 %d,%d  %d,0 %d,%d  %d,%d %d,%d  0,%d %d,%d"
            % (x0, y0, fw, x1, y1, fw, fh, x2, y2, fh, x3, y3))


def box_shot(tmp, n):
    """Front and spine placed in perspective, shaded, with shadow and reflection."""
    front = box_front(tmp, n)
    spine = box_spine(tmp, n)
    w, h = n(W), n(H)
    fr = [n.pts(*p) for p in FRONT]
    sp = [n.pts(*p) for p in SPINE]
    out = os.path.join(tmp, "box%d.png" % n.k)
    vp = "distort:viewport=%dx%d+0+0" % (w, h)
    im(["-size", "%dx%d" % (w, h), "xc:none",
        # spine, darkened
        "(", spine, "-virtual-pixel", "transparent", "-define", vp,
        "-distort", "Perspective", quad(sp, n(80), n(512)),
        ")", "-compose", "over", "-composite",
        "(", "-size", "%dx%d" % (w, h), "xc:none", "-fill", "rgba(0,0,0,0.18)",
        "-draw", "path 'M %d,%d L %d,%d L %d,%d L %d,%d Z'" % sum(sp, ()), ")",
        "-compose", "over", "-composite",
        # front
        "(", front, "-virtual-pixel", "transparent", "-define", vp,
        "-distort", "Perspective", quad(fr, n(280), n(512)), ")",
        "-compose", "over", "-composite",
        # gloss across the front: a lighter wedge over its upper left part
        "(", "-size", "%dx%d" % (w, h), "xc:none", "-fill", "rgba(255,255,255,0.13)",
        "-draw", "path 'M %d,%d L %d,%d L %d,%d L %d,%d Z'" % (
            fr[0][0], fr[0][1], fr[1][0], fr[1][1],
            fr[1][0], fr[1][1] + n(40), fr[0][0], fr[0][1] + n(150)),
        ")", "-compose", "over", "-composite",
        # light catching the near edge
        "-stroke", "rgba(255,240,210,0.85)", "-strokewidth", n(1.2), "-fill", "none",
        "-draw", "line %d,%d %d,%d" % (fr[0] + fr[3]),
        "-stroke", "rgba(255,255,255,0.45)",
        "-draw", "line %d,%d %d,%d" % (fr[0] + fr[1]),
        "-draw", "line %d,%d %d,%d" % (sp[0] + sp[1]),
        out])
    # Reflection: the box mirrored about its foot, fading quickly.
    refl = os.path.join(tmp, "refl%d.png" % n.k)
    foot = max(fr[3][1], fr[2][1])
    im([out, "-crop", "%dx%d+0+%d" % (w, n(60), foot - n(60)), "+repage", "-flip",
        "(", "-size", "%dx%d" % (w, n(60)), "gradient:rgba(0,0,0,0.30)-rgba(0,0,0,0)", ")",
        "-compose", "DstIn", "-composite", refl])
    shadow = os.path.join(tmp, "shadow%d.png" % n.k)
    im(["-size", "%dx%d" % (w, h), "xc:none", "-fill", "rgba(90,30,0,0.55)",
        "-draw", "ellipse %d,%d %d,%d 0,360" % ((sp[0][0] + fr[1][0]) // 2 + n(6),
                                               foot - n(4), n(96), n(9)),
        "-blur", "0x%s" % n(6), shadow])
    return out, refl, shadow, foot


def compose(outdir, tmp, n):
    bg = background(tmp, n)
    box, refl, shadow, foot = box_shot(tmp, n)
    w, h = n(W), n(H)
    badge = os.path.join(tmp, "badge_small%d.png" % n.k)
    shield(badge, n(38), n(45), top=(255, 160, 30), bottom=(214, 64, 0),
           rim=(255, 255, 255), letter_colour=(255, 255, 255), k=n.k)
    logo = os.path.join(tmp, "logo%d.png" % n.k)
    halvex_mark(logo, n(LOGO_BOX[2] - LOGO_BOX[0] + 1), n(LOGO_BOX[3] - LOGO_BOX[1] + 1), k=n.k)
    tick = os.path.join(tmp, "tick%d.png" % n.k)
    im(["-size", "%dx%d" % n.pts(16, 16), "xc:none", "-fill", "rgb(228,92,0)",
        "-draw", "roundrectangle 0,0 %d,%d %d,%d" % ((n.last(15), n.last(15)) + n.pts(4, 4)),
        "-stroke", "white", "-strokewidth", n(2.2), "-fill", "none",
        "-draw", "polyline %s,%s %s,%s %s,%s" % n.pts(3.5, 8, 6.5, 11, 12, 4.5), tick])

    x0 = 262
    dark = "rgb(74,38,12)"
    body = "rgb(88,52,24)"
    features = [
        "Stops viruses, spyware and rootkits before they reach your PC",
        "Blocks phishing sites and dangerous downloads as you browse",
        "Keeps your passwords, banking and shopping private",
        "Updates itself every hour, quietly and without slowdowns",
    ]
    parts = ["Antivirus", "Anti-Spyware", "Two-way Firewall",
             "Anti-Phishing", "Spam Filter", "Parental Control"]
    at = lambda x, y: "+%d+%d" % n.pts(x, y)

    args = [bg,
            shadow, "-compose", "multiply", "-composite",
            refl, "-geometry", "+0+%d" % (foot + n(1)), "-compose", "over", "-composite",
            box, "-composite",
            # footer strip
            "(", "-size", "%dx%d" % (w, h - n(FOOTER_Y)), "xc:" + rgb(ORANGE),
            "-sparse-color", "Barycentric",
            "%d,0 %s %d,0 rgb(255,160,60)" % (n(330), rgb(ORANGE), n.last(739)), ")",
            "-geometry", "+0+%d" % n(FOOTER_Y), "-composite",
            "-fill", rgb(ORANGE), "-draw", "rectangle 0,%d %d,%d" % (n(FOOTER_Y), n.last(330), h - 1),
            "-fill", "rgba(255,255,255,0.55)",
            "-draw", "rectangle 0,%d %d,%d" % (n(FOOTER_Y - 1), n.last(W), n.last(FOOTER_Y - 1)),
            logo, "-geometry", at(*LOGO_BOX[:2]), "-composite",
            "-font", FONT_BOLD, "-pointsize", n(31), "-fill", dark,
            "-annotate", at(x0, 46), "Halvex Web Guard",
            "-fill", "rgb(226,88,0)",
            "-annotate", "+%d+%d" % (n(x0) + text_size(FONT_BOLD, n(31), "Halvex Web Guard ")[0], n(46)),
            "2009",
            ]
    # trial ribbon
    ribbon_text = "FREE 30-DAY TRIAL"
    tw, th = text_size(FONT_BOLD, n(17), ribbon_text)
    args += ["(", "-size", "%dx%d" % (tw + n(28), n(26)), "xc:none",
             "-fill", "rgb(200,50,0)",
             "-draw", "roundrectangle 0,0 %d,%d %d,%d" % ((tw + n(28) - 1, n.last(25)) + n.pts(12, 12)),
             "(", "-size", "%dx%d" % (tw + n(28), n(26)), "gradient:rgb(255,120,30)-rgb(206,48,0)", ")",
             "-compose", "SrcIn", "-composite", "-compose", "over",
             "-fill", "rgba(255,255,255,0.22)",
             "-draw", "roundrectangle %d,%d %d,%d %d,%d" % (n.pts(2, 1) + (tw + n(25), n(12)) + n.pts(10, 6)),
             "-fill", "white", "-font", FONT_BOLD, "-pointsize", n(17), "-kerning", n(1),
             "-gravity", "center", "-annotate", "+0+%d" % n(1), ribbon_text, "+gravity",
             "(", "+clone", "-background", "rgba(120,40,0,0.6)",
             "-shadow", "60x%d+%d+%d" % n.pts(2, 1, 2), ")",
             "+swap", "-background", "none", "-layers", "merge", "+repage", ")",
             "-geometry", at(x0, 58), "-compose", "over", "-composite",
             "-kerning", "0",
             "-font", FONT_ITALIC, "-pointsize", n(15), "-fill", body,
             "-annotate", "+%d+%d" % (n(x0) + tw + n(40), n(77)), "Full protection, no cost",
             ]
    y = 108
    for line in features:
        args += [tick, "-geometry", at(x0, y - 13), "-composite",
                 "-font", FONT_REG, "-pointsize", n(15), "-fill", body,
                 "-annotate", at(x0 + 24, y), line]
        y += 23
    y += 8
    args += ["-font", FONT_BOLD, "-pointsize", n(14), "-fill", dark,
             "-annotate", at(x0, y), "The suite includes:"]
    y += 21
    colx = [x0 + 6, x0 + 148, x0 + 290]
    for i, p in enumerate(parts):
        cx, cy = colx[i % 3], y + (i // 3) * 19
        args += ["-fill", "rgb(236,110,0)",
                 "-draw", "circle %d,%d %d,%d" % n.pts(cx + 3, cy - 4, cx + 6, cy - 4),
                 "-font", FONT_REG, "-pointsize", n(14), "-fill", body,
                 "-annotate", at(cx + 12, cy), p]
    # recommendation beside the brand badge, clear of the Download button
    ry = 278
    args += ["-fill", "rgba(255,255,255,0.45)", "-stroke", "rgba(255,255,255,0.8)",
             "-strokewidth", n(1),
             "-draw", "roundrectangle %d,%d %d,%d %d,%d" % (n.pts(x0 - 6, ry - 4, 501, ry + 48, 9, 9)),
             "-stroke", "none",
             badge, "-geometry", at(x0 + 2, ry + 1), "-composite",
             "-font", FONT_BOLD, "-pointsize", n(14.5), "-fill", dark,
             "-annotate", at(x0 + 50, ry + 15), "Install Halvex Web Guard 2009",
             "-font", FONT_REG, "-pointsize", n(13), "-fill", body,
             "-annotate", at(x0 + 50, ry + 30), "We recommend it to keep your",
             "-annotate", at(x0 + 50, ry + 44), "PC safe whenever you go online.",
             # the "don't show" caption next to the program's check box
             "-font", FONT_BOLD, "-pointsize", n(13), "-fill", "white",
             "-annotate", "+%d+%.1f" % (n(27), n(348.5)), "Don't Show This !",
             "-font", FONT_REG, "-pointsize", n(11), "-fill", "rgba(255,255,255,0.85)",
             "-gravity", "southeast", "-annotate", at(W - 500, 8),
             "\u00a9 2009 Halvex Software. All rights reserved.", "+gravity",
             ]
    final = os.path.join(tmp, "poster%d.png" % n.k)
    im(args + [final])
    return final


def build(outdir, tmp, k=1):
    """Draws the poster at scale k (1 or 2) and returns its lossless PNG."""
    final = compose(outdir, tmp, Scale(k))
    if k == 1:
        dst = os.path.join(outdir, "form", "background.jpg")
        quality = ["-sampling-factor", "1x1", "-quality", "90"]
    else:
        # Four times the pixels: chroma at half resolution and a little less
        # quality keep the Windows program's size in bounds, and at 2x the
        # halved chroma is still as fine as the 1x poster's.
        dst = os.path.join(outdir, "form", "background_2x.jpg")
        quality = ["-sampling-factor", "2x2", "-quality", "85"]
    im([final, "-colorspace", "sRGB", "-type", "TrueColor", "-strip"] + quality +
       ["-interlace", "none", dst])
    return final
