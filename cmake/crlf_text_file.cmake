# cmake -DINPUT=<file> -DOUTPUT=<file> -P crlf_text_file.cmake: copies a text file with its line
# ends as Windows' own editors expect them, CR LF, whatever they were.
file(READ ${INPUT} content)
string(REPLACE "\r\n" "\n" content "${content}")
string(REPLACE "\n" "\r\n" content "${content}")
file(WRITE ${OUTPUT} "${content}")
