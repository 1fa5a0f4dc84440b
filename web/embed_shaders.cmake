# Writes OUTPUT, a script that defines IronbarsShaders = {vertex, fragment}
# from the GLSL files VERTEX and FRAGMENT, as JavaScript string literals.
function(js_string path out)
  file(READ ${path} text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REPLACE "\n" "\\n" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()
js_string(${VERTEX} vertex)
js_string(${FRAGMENT} fragment)
file(WRITE ${OUTPUT}.part
  "// Generated from shaders/picture.vert and shaders/picture.frag by the build.\n"
  "const IronbarsShaders = {vertex: ${vertex}, fragment: ${fragment}};\n")
file(RENAME ${OUTPUT}.part ${OUTPUT})
