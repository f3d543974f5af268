# Writes a C++ source that holds files as byte arrays, found by their resource ids:
#   cmake -DOUTPUT=out.cpp -DSOURCE_DIR=dir -DHEADER=reports/webresources.h
#         -DFILES=198=index.html,199=racedata.js -P EmbedResources.cmake
string(REPLACE "," ";" entries "${FILES}")
set(arrays "")
set(table "")
foreach(entry IN LISTS entries)
  string(REPLACE "=" ";" pair "${entry}")
  list(GET pair 0 id)
  list(GET pair 1 name)
  file(READ "${SOURCE_DIR}/${name}" hex HEX)
  string(LENGTH "${hex}" hexLength)
  math(EXPR size "${hexLength} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # Lines of 16 bytes keep the source readable for a compiler and a person.
  string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n    " bytes "${bytes}")
  string(APPEND arrays "// ${name}\nconst unsigned char kResource${id}[] = {\n    ${bytes}\n};\n\n")
  string(APPEND table "    {${id}, kResource${id}, ${size}},\n")
endforeach()
file(WRITE "${OUTPUT}.tmp"
"// Made by cmake/EmbedResources.cmake from the files of the web page set; do not edit.\n\n"
"#include \"${HEADER}\"\n\nnamespace {\n\n${arrays}"
"const EmbeddedResource kResources[] = {\n${table}};\n\n} // namespace\n\n"
"const EmbeddedResource *FindWebResource(int id)\n{\n"
"    for (const EmbeddedResource &resource : kResources) {\n"
"        if (resource.id == id)\n            return &resource;\n    }\n    return nullptr;\n}\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
