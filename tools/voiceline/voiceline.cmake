# Speaks one voice line and writes it in the game's voice format.
#
#   cmake -DESPEAK_NG=<espeak-ng> -DSOX=<sox> -DSOURCE=<line>.txt -DOUTPUT=<line>.raw
#         -DWORK=<scratch folder> -P voiceline.cmake
#
# The source holds the espeak-ng voice on its first line and the English line after it.
# The output is a WAV file (header included) of 16-bit signed PCM, mono, 8000 Hz: 16000
# bytes a second, the rate the game times voice lines by. The game names voice files
# ".raw", so sox is told the output type; dither is off so that a build is repeatable.
foreach(_var ESPEAK_NG SOX SOURCE OUTPUT WORK)
  if(NOT DEFINED ${_var})
    message(FATAL_ERROR "voiceline: ${_var} is not set")
  endif()
endforeach()

file(READ ${SOURCE} _content)
string(FIND "${_content}" "\n" _eol)
if(_eol LESS 1)
  message(FATAL_ERROR "voiceline: ${SOURCE}: expected a voice name line, then the text")
endif()
string(SUBSTRING "${_content}" 0 ${_eol} _voice)
math(EXPR _start "${_eol} + 1")
string(SUBSTRING "${_content}" ${_start} -1 _text)
string(STRIP "${_voice}" _voice)
string(STRIP "${_text}" _text)
if(_voice STREQUAL "" OR _text STREQUAL "")
  message(FATAL_ERROR "voiceline: ${SOURCE}: the voice name or the text is empty")
endif()

get_filename_component(_name ${OUTPUT} NAME_WLE)
file(MAKE_DIRECTORY ${WORK})
set(_spoken_text ${WORK}/${_name}.txt)
set(_spoken ${WORK}/${_name}.wav)
set(_converted ${WORK}/${_name}.out.wav)
file(WRITE ${_spoken_text} "${_text}\n")

execute_process(COMMAND ${ESPEAK_NG} -v ${_voice} -w ${_spoken} -f ${_spoken_text}
                RESULT_VARIABLE _rc ERROR_VARIABLE _err)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "voiceline: espeak-ng failed for ${SOURCE}: ${_err}")
endif()
execute_process(COMMAND ${SOX} ${_spoken} -D -t wav -r 8000 -c 1 -b 16 -e signed-integer ${_converted}
                RESULT_VARIABLE _rc ERROR_VARIABLE _err)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "voiceline: sox failed for ${SOURCE}: ${_err}")
endif()
file(RENAME ${_converted} ${OUTPUT})
