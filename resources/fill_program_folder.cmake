# Copies the sample database and pictures into the program folder, but only the
# files it does not have: what a user changed there stays. The product
# configuration is copied when missing too; the font aliases are always refreshed.
file(MAKE_DIRECTORY ${DEST}/Img)
if(NOT EXISTS ${DEST}/Tolvane.dll)
  file(COPY ${SRC}/Tolvane.dll DESTINATION ${DEST})
endif()
file(GLOB pictures RELATIVE ${SRC}/Img ${SRC}/Img/*.jpg)
foreach(p IN LISTS pictures)
  if(NOT EXISTS ${DEST}/Img/${p})
    file(COPY ${SRC}/Img/${p} DESTINATION ${DEST}/Img)
  endif()
endforeach()
file(COPY ${FONTS}/ DESTINATION ${DEST}/fonts)
if(NOT EXISTS ${DEST}/Product.ini)
  file(COPY ${CONF} DESTINATION ${DEST} FILE_PERMISSIONS OWNER_READ OWNER_WRITE)
endif()
