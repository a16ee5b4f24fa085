# SPDX-License-Identifier: MIT
# The licence that goes beside the page's soundfont:
#   cmake -DOUT=FILE -DCOPYRIGHT=FILE -DLICENCE=FILE -P soundfont_licence.cmake
# The soundfont is cut from TimGM6mb (Debian's timgm6mb-soundfont); its
# copyright file, then the licence's text.
file(READ ${COPYRIGHT} copyright)
file(READ ${LICENCE} licence)
file(WRITE ${OUT} "synth/gm.sf2 holds some of the presets, instruments and samples of the TimGM6mb\n"
  "soundfont, unchanged, cut from it by zubi-sfcut (tools/sfcut of zubi's source).  The whole\n"
  "soundfont is Debian's package timgm6mb-soundfont.  Its copyright and licence:\n\n"
  "${copyright}\n\n---- The GNU General Public License, version 2 ----\n\n${licence}")
