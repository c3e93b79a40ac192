"""The Exit tab: 109 x 56, light-blue stripes, white outline, white caption.

exit.jpg (progressive) and Lumar/Btn11.jpg are the resting state, Lumar/Clk11.jpg
is the lit state shown under the mouse. Each has a 2x twin (NAME_2x.jpg,
218 x 112) drawn at that size.
"""

import os

from common import FONT_BOLD, im

W, H = 109, 56


def draw(out, light, dark, stripe, frame, outline, glow, k=1):
    """Draws the tab at k times its 1x size; S supersampled pixels per 1x pixel."""
    S = 4 * k
    cw, ch = W * S, H * S
    stripes = []
    for y in range(0, ch, 4 * S):
        stripes += ["-draw", "rectangle 0,%d %d,%d" % (y, cw, y + 2 * S - 1)]
    inset, r = 3 * S, 9 * S
    body = "roundrectangle %d,%d %d,%d %d,%d" % (inset, inset, cw - 1 - inset, ch - 1 - inset, r, r)
    args = ["-size", "%dx%d" % (cw, ch), "gradient:%s-%s" % frame,
            # striped face inside the outline
            "(", "-size", "%dx%d" % (cw, ch), "gradient:%s-%s" % (light, dark),
            "-fill", stripe] + stripes + [
            # gloss on the upper half
            "(", "-size", "%dx%d" % (cw, ch // 2), "gradient:rgba(255,255,255,0.55)-rgba(255,255,255,0.05)",
            "-background", "none", "-gravity", "north", "-extent", "%dx%d" % (cw, ch), "+gravity", ")",
            "-compose", "over", "-composite",
            "(", "-size", "%dx%d" % (cw, ch), "xc:none", "-fill", "white", "-draw", body, ")",
            "-compose", "DstIn", "-composite", ")", "-compose", "over", "-composite",
            # white outline
            "-fill", "none", "-stroke", outline, "-strokewidth", 2 * S, "-draw", body, "-stroke", "none",
            # caption with a soft shadow / glow
            "(", "-size", "%dx%d" % (cw, ch), "xc:none", "-font", FONT_BOLD, "-pointsize", 27 * S,
            "-gravity", "center", "-fill", glow, "-annotate", "+%d+%d" % (S, 2 * S), "Exit",
            "-blur", "0x%d" % (2 * S), "+gravity", ")", "-compose", "over", "-composite",
            "-font", FONT_BOLD, "-pointsize", 27 * S, "-gravity", "center", "-fill", "white",
            "-annotate", "+0+%d" % S, "Exit", "+gravity",
            "-filter", "Triangle", "-resize", "%dx%d!" % (W * k, H * k), out]
    im(args)


def build(outdir, tmp, k=1):
    normal = os.path.join(tmp, "exit_normal%d.png" % k)
    lit = os.path.join(tmp, "exit_lit%d.png" % k)
    draw(normal, light="rgb(150,204,245)", dark="rgb(74,148,220)", stripe="rgba(255,255,255,0.16)",
         frame=("rgb(60,118,190)", "rgb(28,74,142)"), outline="white", glow="rgba(10,50,120,0.9)",
         k=k)
    draw(lit, light="rgb(182,230,255)", dark="rgb(96,196,250)", stripe="rgba(255,255,255,0.30)",
         frame=("rgb(70,150,225)", "rgb(34,98,176)"), outline="rgb(255,248,200)",
         glow="rgba(0,110,220,1.0)", k=k)
    suffix = "" if k == 1 else "_%dx" % k
    for src, dst, progressive in ((normal, "form/exit%s.jpg" % suffix, True),
                                  (normal, "medium/Lumar/Btn11%s.jpg" % suffix, False),
                                  (lit, "medium/Lumar/Clk11%s.jpg" % suffix, False)):
        im([src, "-background", "white", "-flatten", "-strip", "-type", "TrueColor",
            "-sampling-factor", "1x1", "-quality", "92",
            "-interlace", "JPEG" if progressive else "none", os.path.join(outdir, dst)])
