#!/usr/bin/env python3
"""The window with each of Debian's Chinese font packages, at scale factors
1, 1.5 and 2: each row runs tst_fontrow with fontconfig limited to the
package's font files (and DejaVu, which every Debian desktop has), checks
the family really in use and that every caption fits, and saves a picture
of the window; one more row runs under a Japanese locale. Rows at scales 1
and 2 start again from a size kept from an earlier start that is not theirs,
the largest and the smallest, and must end at the same size as with none. A
last row with no Chinese font at all expects the one stderr line that names
the package to install.

Usage: fonts_table.py TST_FONTROW OUTPUT_DIR"""

import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile

SKIP = 77
PACKAGES = (
    ("fonts-wqy-microhei", "WenQuanYi Micro Hei"),
    ("fonts-wqy-zenhei", "WenQuanYi Zen Hei"),
    ("fonts-noto-cjk", "Noto Sans CJK SC"),
    ("fonts-arphic-uming", "AR PL UMing CN"),
    ("fonts-droid-fallback", "Droid Sans Fallback"),
)
SCALES = ("1", "1.5", "2")
# Sizes kept from an earlier start on another screen or with other fonts.
KEPT = ("9", "5")
LATIN = "fonts-dejavu-core"
MISSING_LINE = ("tarnwell: no installed font has the window's Chinese characters; "
                "install fonts-wqy-microhei (or fonts-noto-cjk)")


def font_files(package):
    """The package's font files, or None when it is not installed."""
    listed = subprocess.run(["dpkg-query", "-L", package], capture_output=True, text=True)
    if listed.returncode != 0:
        return None
    return [path for path in listed.stdout.splitlines()
            if path.endswith((".ttf", ".ttc", ".otf")) and os.path.isfile(path)]


def fontconfig_for(workdir, name, files):
    """A fontconfig set-up that sees only the given files, with Debian's
    rules; its cache is shared by the rows."""
    folder = os.path.join(workdir, name)
    os.mkdir(folder)
    for path in files:
        os.symlink(path, os.path.join(folder, os.path.basename(path)))
    conf = os.path.join(workdir, name + ".conf")
    with open(conf, "w") as out:
        out.write('<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">\n'
                  "<fontconfig>\n  <dir>%s</dir>\n  <cachedir>%s</cachedir>\n"
                  '  <include ignore_missing="yes">/etc/fonts/conf.d</include>\n</fontconfig>\n'
                  % (folder, os.path.join(workdir, "cache")))
    return conf


def run_row(program, workdir, conf, family, scale, picture, language="C.UTF-8", kept=None):
    home = tempfile.mkdtemp(dir=workdir)
    env = dict(os.environ, LANG=language, LC_ALL="", QT_QPA_PLATFORM="offscreen",
               QT_SCALE_FACTOR=scale,
               FONTCONFIG_FILE=conf, TARNWELL_EXPECT_FAMILY=family, TARNWELL_GRAB=picture,
               HOME=home, XDG_CONFIG_HOME=home, XDG_DATA_HOME=home, XDG_CACHE_HOME=home)
    if kept:
        env["TARNWELL_KEPT_SIZE"] = kept
    return subprocess.run([program], env=env, capture_output=True, text=True, timeout=120)


def main():
    program, outdir = sys.argv[1:3]
    os.makedirs(outdir, exist_ok=True)
    latin = font_files(LATIN)
    if not latin:
        print("SKIP: %s is not installed (scripts/setup-debian.sh test installs it)" % LATIN)
        sys.exit(SKIP)
    missing = [package for package, _ in PACKAGES if font_files(package) is None]
    if missing:
        print("SKIP: not installed: %s (scripts/setup-debian.sh test installs them)"
              % ", ".join(missing))
        sys.exit(SKIP)

    failures = []
    with tempfile.TemporaryDirectory() as workdir:
        os.mkdir(os.path.join(workdir, "cache"))
        rows = []
        for package, family in PACKAGES:
            conf = fontconfig_for(workdir, package, font_files(package) + latin)
            rows += [(package, family, scale, conf, "C.UTF-8", None) for scale in SCALES]
            rows += [(package, family, scale, conf, "C.UTF-8", kept)
                     for scale in ("1", "2") for kept in KEPT]
        # A Japanese desktop: fontconfig's own language is Japanese there,
        # and the window still takes the Simplified Chinese family.
        noto = next(row[3] for row in rows if row[0] == "fonts-noto-cjk")
        rows.append(("fonts-noto-cjk", "Noto Sans CJK SC", "1", noto, "ja_JP.UTF-8", None))
        # Fill the shared cache once before the rows run side by side.
        subprocess.run(["fc-cache"], env=dict(os.environ, FONTCONFIG_FILE=rows[0][3]),
                       capture_output=True)
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            results = [(row, pool.submit(run_row, program, workdir, row[3], row[1], row[2],
                                         os.path.join(outdir, "font-%s-scale%s-%s%s.png"
                                                      % (row[0], row[2], row[4][:2],
                                                         "-kept" + row[5] if row[5] else "")),
                                         row[4], row[5]))
                       for row in rows]
            print("%-22s %-5s %-11s %-5s %-34s %s"
                  % ("package", "scale", "LANG", "kept", "font in use", "captions"))
            chosen = {}
            for (package, family, scale, _, language, kept), future in results:
                result = future.result()
                used = re.search(r"font in use: (.*)", result.stdout)
                used = used.group(1) if used else "?"
                fits = result.returncode == 0
                print("%-22s %-5s %-11s %-5s %-34s %s" % (package, scale, language, kept or "-",
                                                          used, "fit" if fits else "FAIL"))
                if not fits:
                    failures.append("%s at scale %s:\n%s" % (
                        package, scale, "\n".join(line for line in result.stdout.splitlines()
                                                  if "FAIL" in line or "Loc:" in line
                                                  or "Actual" in line or "Expected" in line)))
                if not kept:
                    chosen[(package, scale, language)] = used
                elif used != chosen.get((package, scale, language)):
                    failures.append("%s at scale %s from a kept %s pt: %s, from none: %s" % (
                        package, scale, kept, used, chosen.get((package, scale, language))))

        conf = fontconfig_for(workdir, "no-chinese-font", latin)
        result = run_row(program, workdir, conf, "", "1",
                         os.path.join(outdir, "font-none-scale1-C.png"))
        said = [line for line in result.stderr.splitlines() if line.startswith("tarnwell:")]
        print("%-22s %-5s stderr: %s" % ("(no Chinese font)", "1", said))
        if said != [MISSING_LINE]:
            failures.append("with no Chinese font, stderr said: %s" % said)
    if failures:
        print("FAIL:\n" + "\n".join(failures))
        sys.exit(1)
    print("fonts: passed")


if __name__ == "__main__":
    main()
