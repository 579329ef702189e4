# The sample show files, made into OUT: make-assets draws the tile sheet and three pictures, and
# zelvane-kit turns the pictures and three texts into shapes.
#   cmake -DMAKE_ASSETS=<make-assets> -DKIT=<zelvane-kit> -DOUT=<folder> -P make_assets.cmake
# The texts use DejaVu Sans Bold from Debian's fonts-dejavu-core (2.37-6 gave the committed bytes).
set(FONT /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf)
# 210 of the 256 byte values, as the earlier samples had: every point of all six stays within 136
# of the middle, so none is clipped at the screen's edge whichever way the cloud is turned.
set(SIZE --size 210)

execute_process(COMMAND ${MAKE_ASSETS} ${OUT} COMMAND_ERROR_IS_FATAL ANY)
foreach(name quorl kreis kreis2)
  execute_process(COMMAND ${KIT} shape from-image ${OUT}/pictures/${name}.png ${OUT}/${name}.frm ${SIZE}
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
foreach(pair "1=1" "c64=C64" "mirevan=Mirevan")
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 name)
  list(GET pair 1 text)
  execute_process(COMMAND ${KIT} shape from-text ${text} ${OUT}/${name}.frm --font ${FONT} ${SIZE}
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
