# Writes OUTPUT, a script that defines IronbarsShaders: one JavaScript string
# per GLSL file of FILES (a list), keyed by its file name ("palette.frag").
# The files are the native window's, in the GLSL subset WebGL 1 accepts; the
# page puts the same version line and defines in front as the window does on
# OpenGL ES 2.0, so they are carried as they stand.
function(js_string path out)
  file(READ ${path} text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REPLACE "\n" "\\n" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()
set(entries "")
set(names "")
foreach(path IN LISTS FILES)
  get_filename_component(name ${path} NAME)
  js_string(${path} text)
  string(APPEND entries "  \"${name}\": ${text},\n")
  string(APPEND names " shaders/${name}")
endforeach()
file(WRITE ${OUTPUT}.part
  "// Generated from${names} by the build.\n"
  "const IronbarsShaders = {\n${entries}};\n")
file(RENAME ${OUTPUT}.part ${OUTPUT})
