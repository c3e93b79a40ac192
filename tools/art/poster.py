"""Draws the launcher's poster (art/form/background.jpg) with ImageMagick.

Every element is drawn from shapes, gradients and text; nothing is read from
outside this directory apart from the Carlito and DejaVu fonts.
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


def background(tmp):
    """Warm gradient, pale to the right, with a glow behind the box and soft arcs."""
    out = os.path.join(tmp, "bg.png")
    im(["-size", "%dx%d" % (W, H), "xc:white",
        "-sparse-color", "Shepards",
        "0,0 rgb(255,138,20) 0,%d rgb(246,112,0) " % H +
        "170,170 rgb(255,150,40) 330,60 rgb(255,196,110) 330,300 rgb(255,190,104) "
        "520,180 rgb(255,226,172) 739,0 rgb(255,247,232) 739,%d rgb(255,240,216)" % H,
        # a light glow behind the product box
        "(", "-size", "420x420", "radial-gradient:rgba(255,236,170,0.85)-rgba(255,200,90,0)",
        ")", "-geometry", "-70-40", "-compose", "screen", "-composite",
        # broad swooshes sweeping up to the right
        "(", "-size", "%dx%d" % (W, H), "xc:none", "-fill", "none",
        "-stroke", "rgba(255,255,255,0.40)", "-strokewidth", "26",
        "-draw", "path 'M -40,300 C 200,250 420,300 780,130'",
        "-stroke", "rgba(255,255,255,0.28)", "-strokewidth", "9",
        "-draw", "path 'M -40,250 C 220,215 440,255 780,80'",
        "-stroke", "rgba(255,255,255,0.22)", "-strokewidth", "3",
        "-draw", "path 'M -40,330 C 210,290 470,330 780,175'",
        "-blur", "0x3", ")", "-compose", "over", "-composite",
        # a faint print grain from a fixed hash of the pixel's place, so that
        # every run makes the same file
        "-fx", "h = sin(i * 12.9898 + j * 78.233) * 43758.5453; u + 0.02 * (h - floor(h) - 0.5)",
        out])
    return out


def box_front(tmp):
    """The printed front of the product box, flat, at twice the final size."""
    fw, fh = 280, 512
    out = os.path.join(tmp, "front.png")
    badge = os.path.join(tmp, "front_badge.png")
    shield(badge, 150, 176, top=(255, 170, 40), bottom=(226, 70, 0),
           rim=(255, 255, 255), letter_colour=(255, 255, 255))
    im(["-size", "%dx%d" % (fw, fh), "gradient:rgb(56,58,66)-rgb(18,18,22)",
        # orange band at the foot of the box
        "(", "-size", "%dx%d" % (fw, 150), "gradient:rgb(255,146,20)-rgb(214,78,0)", ")",
        "-geometry", "+0+%d" % (fh - 150), "-compose", "over", "-composite",
        # a glowing arc over the dark part
        "(", "-size", "%dx%d" % (fw, fh), "xc:none", "-fill", "none",
        "-stroke", "rgba(255,150,30,0.9)", "-strokewidth", "6",
        "-draw", "path 'M -20,250 C 80,214 200,236 300,160'",
        "-stroke", "rgba(255,210,120,0.55)", "-strokewidth", "2",
        "-draw", "path 'M -20,266 C 90,232 200,252 300,178'",
        "-blur", "0x1.2", ")", "-composite",
        # thin rule above the orange band
        "-fill", "rgb(255,220,150)", "-draw", "rectangle 0,%d %d,%d" % (fh - 152, fw, fh - 149),
        badge, "-geometry", "+65+40", "-composite",
        "-fill", "rgb(255,180,70)", "-font", FONT_BOLD, "-pointsize", "24",
        "-gravity", "north", "-kerning", "6", "-annotate", "+0+236", "HALVEX",
        "-kerning", "0", "-fill", "white", "-pointsize", "52",
        "-annotate", "+0+268", "Web Guard",
        "-fill", "rgb(205,205,212)", "-font", FONT_REG, "-pointsize", "20",
        "-annotate", "+0+324", "INTERNET SECURITY",
        "-gravity", "south", "-font", FONT_BOLD, "-pointsize", "80", "-fill", "white",
        "-annotate", "+0+26", "2009",
        "-gravity", "northwest",
        out])
    return out


def box_spine(tmp):
    sw, sh = 80, 512
    out = os.path.join(tmp, "spine.png")
    im(["-size", "%dx%d" % (sw, sh), "gradient:rgb(44,46,52)-rgb(14,14,18)",
        "(", "-size", "%dx150" % sw, "gradient:rgb(236,120,10)-rgb(180,60,0)", ")",
        "-geometry", "+0+%d" % (sh - 150), "-compose", "over", "-composite",
        # lettering running up the spine
        "-font", FONT_BOLD, "-gravity", "center",
        "-fill", "white", "-pointsize", "40", "-annotate", "270x270+0-120", "Web Guard",
        "-fill", "rgb(255,180,70)", "-pointsize", "20", "-kerning", "4",
        "-annotate", "270x270+0+20", "HALVEX",
        "-kerning", "0", "-fill", "white", "-pointsize", "36", "-annotate", "270x270+0+176", "2009",
        "+gravity",
        out])
    return out


def quad(points, fw, fh):
    (x0, y0), (x1, y1), (x2, y2), (x3, y3) = points
    return ("0,0 %d,%d  %d,0 %d,%d  %d,%d %d,%d  0,%d %d,%d"
            % (x0, y0, fw, x1, y1, fw, fh, x2, y2, fh, x3, y3))


def box_shot(tmp):
    """Front and spine placed in perspective, shaded, with shadow and reflection."""
    front = box_front(tmp)
    spine = box_spine(tmp)
    out = os.path.join(tmp, "box.png")
    vp = "distort:viewport=%dx%d+0+0" % (W, H)
    fpath = "path 'M %d,%d L %d,%d L %d,%d L %d,%d Z'" % sum(FRONT, ())
    im(["-size", "%dx%d" % (W, H), "xc:none",
        # spine, darkened
        "(", spine, "-virtual-pixel", "transparent", "-define", vp,
        "-distort", "Perspective", quad(SPINE, 80, 512),
        ")", "-compose", "over", "-composite",
        "(", "-size", "%dx%d" % (W, H), "xc:none", "-fill", "rgba(0,0,0,0.18)",
        "-draw", "path 'M %d,%d L %d,%d L %d,%d L %d,%d Z'" % sum(SPINE, ()), ")",
        "-compose", "over", "-composite",
        # front
        "(", front, "-virtual-pixel", "transparent", "-define", vp,
        "-distort", "Perspective", quad(FRONT, 280, 512), ")",
        "-compose", "over", "-composite",
        # gloss across the front: a lighter wedge over its upper left part
        "(", "-size", "%dx%d" % (W, H), "xc:none", "-fill", "rgba(255,255,255,0.13)",
        "-draw", "path 'M %d,%d L %d,%d L %d,%d L %d,%d Z'" % (
            FRONT[0][0], FRONT[0][1], FRONT[1][0], FRONT[1][1],
            FRONT[1][0], FRONT[1][1] + 40, FRONT[0][0], FRONT[0][1] + 150),
        ")", "-compose", "over", "-composite",
        # light catching the near edge
        "-stroke", "rgba(255,240,210,0.85)", "-strokewidth", "1.2", "-fill", "none",
        "-draw", "line %d,%d %d,%d" % (FRONT[0] + FRONT[3]),
        "-stroke", "rgba(255,255,255,0.45)",
        "-draw", "line %d,%d %d,%d" % (FRONT[0] + FRONT[1]),
        "-draw", "line %d,%d %d,%d" % (SPINE[0] + SPINE[1]),
        out])
    # Reflection: the box mirrored about its foot, fading quickly.
    refl = os.path.join(tmp, "refl.png")
    foot = max(FRONT[3][1], FRONT[2][1])
    im([out, "-crop", "%dx%d+0+%d" % (W, 60, foot - 60), "+repage", "-flip",
        "(", "-size", "%dx%d" % (W, 60), "gradient:rgba(0,0,0,0.30)-rgba(0,0,0,0)", ")",
        "-compose", "DstIn", "-composite", refl])
    shadow = os.path.join(tmp, "shadow.png")
    im(["-size", "%dx%d" % (W, H), "xc:none", "-fill", "rgba(90,30,0,0.55)",
        "-draw", "ellipse %d,%d %d,%d 0,360" % ((SPINE[0][0] + FRONT[1][0]) // 2 + 6,
                                               foot - 4, 96, 9),
        "-blur", "0x6", shadow])
    return out, refl, shadow, foot


def compose(outdir, tmp):
    bg = background(tmp)
    box, refl, shadow, foot = box_shot(tmp)
    badge = os.path.join(tmp, "badge_small.png")
    shield(badge, 38, 45, top=(255, 160, 30), bottom=(214, 64, 0),
           rim=(255, 255, 255), letter_colour=(255, 255, 255))
    logo = os.path.join(tmp, "logo.png")
    halvex_mark(logo, LOGO_BOX[2] - LOGO_BOX[0] + 1, LOGO_BOX[3] - LOGO_BOX[1] + 1)
    tick = os.path.join(tmp, "tick.png")
    im(["-size", "16x16", "xc:none", "-fill", "rgb(228,92,0)",
        "-draw", "roundrectangle 0,0 15,15 4,4",
        "-stroke", "white", "-strokewidth", "2.2", "-fill", "none",
        "-draw", "polyline 3.5,8 6.5,11 12,4.5", tick])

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

    args = [bg,
            shadow, "-compose", "multiply", "-composite",
            refl, "-geometry", "+0+%d" % (foot + 1), "-compose", "over", "-composite",
            box, "-composite",
            # footer strip
            "(", "-size", "%dx%d" % (W, H - FOOTER_Y), "xc:" + rgb(ORANGE),
            "-sparse-color", "Barycentric",
            "330,0 %s 739,0 rgb(255,160,60)" % rgb(ORANGE), ")",
            "-geometry", "+0+%d" % FOOTER_Y, "-composite",
            "-fill", rgb(ORANGE), "-draw", "rectangle 0,%d 330,%d" % (FOOTER_Y, H - 1),
            "-fill", "rgba(255,255,255,0.55)", "-draw", "rectangle 0,%d %d,%d" % (FOOTER_Y - 1, W, FOOTER_Y - 1),
            logo, "-geometry", "+%d+%d" % LOGO_BOX[:2], "-composite",
            "-font", FONT_BOLD, "-pointsize", "31", "-fill", dark,
            "-annotate", "+%d+%d" % (x0, 46), "Halvex Web Guard",
            "-fill", "rgb(226,88,0)",
            "-annotate", "+%d+%d" % (x0 + text_size(FONT_BOLD, 31, "Halvex Web Guard ")[0], 46), "2009",
            ]
    # trial ribbon
    ribbon_text = "FREE 30-DAY TRIAL"
    tw, th = text_size(FONT_BOLD, 17, ribbon_text)
    args += ["(", "-size", "%dx%d" % (tw + 28, 26), "xc:none",
             "-fill", "rgb(200,50,0)", "-draw", "roundrectangle 0,0 %d,25 12,12" % (tw + 27),
             "(", "-size", "%dx%d" % (tw + 28, 26), "gradient:rgb(255,120,30)-rgb(206,48,0)", ")",
             "-compose", "SrcIn", "-composite", "-compose", "over",
             "-fill", "rgba(255,255,255,0.22)", "-draw", "roundrectangle 2,1 %d,12 10,6" % (tw + 25),
             "-fill", "white", "-font", FONT_BOLD, "-pointsize", "17", "-kerning", "1",
             "-gravity", "center", "-annotate", "+0+1", ribbon_text, "+gravity",
             "(", "+clone", "-background", "rgba(120,40,0,0.6)", "-shadow", "60x2+1+2", ")",
             "+swap", "-background", "none", "-layers", "merge", "+repage", ")",
             "-geometry", "+%d+%d" % (x0, 58), "-compose", "over", "-composite",
             "-kerning", "0",
             "-font", FONT_ITALIC, "-pointsize", "15", "-fill", body,
             "-annotate", "+%d+%d" % (x0 + tw + 40, 77), "Full protection, no cost",
             ]
    y = 108
    for line in features:
        args += [tick, "-geometry", "+%d+%d" % (x0, y - 13), "-composite",
                 "-font", FONT_REG, "-pointsize", "15", "-fill", body,
                 "-annotate", "+%d+%d" % (x0 + 24, y), line]
        y += 23
    y += 8
    args += ["-font", FONT_BOLD, "-pointsize", "14", "-fill", dark,
             "-annotate", "+%d+%d" % (x0, y), "The suite includes:"]
    y += 21
    colx = [x0 + 6, x0 + 148, x0 + 290]
    for i, p in enumerate(parts):
        cx, cy = colx[i % 3], y + (i // 3) * 19
        args += ["-fill", "rgb(236,110,0)", "-draw", "circle %d,%d %d,%d" % (cx + 3, cy - 4, cx + 6, cy - 4),
                 "-font", FONT_REG, "-pointsize", "14", "-fill", body,
                 "-annotate", "+%d+%d" % (cx + 12, cy), p]
    # recommendation beside the brand badge, clear of the Download button
    ry = 278
    args += ["-fill", "rgba(255,255,255,0.45)", "-stroke", "rgba(255,255,255,0.8)",
             "-draw", "roundrectangle %d,%d %d,%d 9,9" % (x0 - 6, ry - 4, 501, ry + 48),
             "-stroke", "none",
             badge, "-geometry", "+%d+%d" % (x0 + 2, ry + 1), "-composite",
             "-font", FONT_BOLD, "-pointsize", "14.5", "-fill", dark,
             "-annotate", "+%d+%d" % (x0 + 50, ry + 15), "Install Halvex Web Guard 2009",
             "-font", FONT_REG, "-pointsize", "13", "-fill", body,
             "-annotate", "+%d+%d" % (x0 + 50, ry + 30), "We recommend it to keep your",
             "-annotate", "+%d+%d" % (x0 + 50, ry + 44), "PC safe whenever you go online.",
             # the "don't show" caption next to the program's check box
             "-font", FONT_BOLD, "-pointsize", "13", "-fill", "white",
             "-annotate", "+27+%.1f" % 348.5, "Don't Show This !",
             "-font", FONT_REG, "-pointsize", "11", "-fill", "rgba(255,255,255,0.85)",
             "-gravity", "southeast", "-annotate", "+%d+%d" % (W - 500, 8),
             "\u00a9 2009 Halvex Software. All rights reserved.", "+gravity",
             ]
    final = os.path.join(tmp, "poster.png")
    im(args + [final])
    return final


def build(outdir, tmp):
    final = compose(outdir, tmp)
    dst = os.path.join(outdir, "form", "background.jpg")
    im([final, "-colorspace", "sRGB", "-type", "TrueColor", "-strip",
        "-sampling-factor", "1x1", "-quality", "90", "-interlace", "none", dst])
    return final
