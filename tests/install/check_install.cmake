# Installs the build BUILD into a temporary prefix outside the build tree and
# checks the installed program as a new user meets it:
# - `qingjian print --pdf` with an empty XDG_DATA_HOME prints a card and fills
#   $XDG_DATA_HOME/qingjian from the installed samples; without XDG_DATA_HOME,
#   ~/.local/share/qingjian; QINGJIAN_HOME still names the folder;
# - the launcher and the metainfo pass desktop-file-validate and appstreamcli.

function(fail)
  string(JOIN "" text ${ARGN})
  if(DEFINED work)
    file(REMOVE_RECURSE ${work})
  endif()
  message(FATAL_ERROR "${text}")
endfunction()

function(require_program name)
  find_program(found ${name} NO_CACHE)
  if(NOT found)
    fail("${name} is not installed (bash scripts/install-deps --test)")
  endif()
endfunction()

foreach(program desktop-file-validate appstreamcli pdftotext)
  require_program(${program})
endforeach()

if(DEFINED ENV{TMPDIR})
  set(tmp_root $ENV{TMPDIR})
else()
  set(tmp_root /tmp)
endif()
string(RANDOM LENGTH 10 suffix)
set(work ${tmp_root}/qingjian-install-${suffix})
set(prefix ${work}/prefix)
file(MAKE_DIRECTORY ${work})

execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  fail("cmake --install failed: ${err}")
endif()

set(program ${prefix}/${BINDIR}/qingjian)
set(share ${prefix}/${DATADIR})
foreach(installed ${program} ${share}/qingjian/Tolvane.dll ${share}/qingjian/fonts/fonts.conf
        ${share}/qingjian/Product.ini ${share}/applications/${APP_ID}.desktop
        ${share}/icons/hicolor/scalable/apps/${APP_ID}.svg ${share}/metainfo/${APP_ID}.metainfo.xml)
  if(NOT EXISTS ${installed})
    fail("not installed: ${installed}")
  endif()
endforeach()
file(GLOB pictures ${share}/qingjian/Img/*.jpg)
if(pictures STREQUAL "")
  fail("no sample pictures in ${share}/qingjian/Img")
endif()

# Prints a card for guest with the environment given, as a user who never ran the program.
function(print_card guest pdf)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=QINGJIAN_HOME --unset=XDG_DATA_HOME QT_QPA_PLATFORM=offscreen
            ${ARGN} ${program} print --guest ${guest} --pdf ${pdf}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    fail("the installed program did not print (${status}): ${out} ${err}")
  endif()
  execute_process(COMMAND pdftotext ${pdf} - RESULT_VARIABLE status OUTPUT_VARIABLE text)
  string(FIND "${text}" "${guest}" at)
  if(NOT status EQUAL 0 OR at EQUAL -1)
    fail("the card of ${pdf} does not carry ${guest}: ${text}")
  endif()
endfunction()

function(expect_filled folder)
  file(GLOB copied ${folder}/Img/*.jpg)
  list(LENGTH pictures wanted)
  list(LENGTH copied got)
  if(NOT EXISTS ${folder}/Tolvane.dll OR NOT EXISTS ${folder}/fonts/fonts.conf OR NOT got EQUAL wanted)
    fail("${folder} was not filled from the samples")
  endif()
endfunction()

# An empty XDG_DATA_HOME and HOME.
file(MAKE_DIRECTORY ${work}/home ${work}/data)
print_card(王小明 ${work}/card1.pdf HOME=${work}/home XDG_DATA_HOME=${work}/data)
expect_filled(${work}/data/qingjian)
if(EXISTS ${prefix}/${BINDIR}/Tolvane.dll OR EXISTS ${prefix}/${BINDIR}/Setting.ini)
  fail("the installed program wrote beside its executable")
endif()

# Without XDG_DATA_HOME: ~/.local/share/qingjian.
file(MAKE_DIRECTORY ${work}/home2)
print_card(李四 ${work}/card2.pdf HOME=${work}/home2)
expect_filled(${work}/home2/.local/share/qingjian)

# QINGJIAN_HOME still names the folder: the user's folder is not made.
file(MAKE_DIRECTORY ${work}/home3)
print_card(赵六 ${work}/card3.pdf HOME=${work}/home3 XDG_DATA_HOME=${work}/data3
           QINGJIAN_HOME=${work}/data/qingjian)
if(EXISTS ${work}/data3)
  fail("with QINGJIAN_HOME the program still made ${work}/data3")
endif()

execute_process(COMMAND desktop-file-validate ${share}/applications/${APP_ID}.desktop
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out STREQUAL "")
  fail("desktop-file-validate: ${out} ${err}")
endif()
execute_process(COMMAND appstreamcli validate --no-net ${share}/metainfo/${APP_ID}.metainfo.xml
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  fail("appstreamcli validate: ${out} ${err}")
endif()

file(REMOVE_RECURSE ${work})
