# The page's other files beside korvanex.html, .js and .wasm: index.html (the same page), its
# styles (the page's and its menu's), its first script, the speaker's worklet, the manifest
# with the icons (made beforehand in SITE/icons by the native make_icon) and the service
# worker, written with the digest of
# every file it keeps. Run as cmake -DSOURCE=... -DSITE=... -P site_files.cmake after the link.
foreach(pair
    "${SITE}/korvanex.html|index.html"
    "${SOURCE}/web/page.css|page.css"
    "${SOURCE}/web/menu.css|menu.css"
    "${SOURCE}/web/korvanex.webmanifest|korvanex.webmanifest"
    "${SOURCE}/src/platform/web/page_start.js|page_start.js"
    "${SOURCE}/src/platform/web/worklet/speaker_worklet.js|speaker_worklet.js")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 from)
  list(GET pair 1 to)
  configure_file("${from}" "${SITE}/${to}" COPYONLY)
endforeach()

file(GLOB icons RELATIVE "${SITE}" "${SITE}/icons/korvanex-*.png")
if(NOT icons)
  message(FATAL_ERROR "No icons in ${SITE}/icons: make them with the native make_icon first")
endif()
list(SORT icons)
set(files index.html korvanex.html page.css menu.css page_start.js korvanex.js korvanex.wasm
  speaker_worklet.js korvanex.webmanifest ${icons})
set(entries "")
set(all "")
foreach(path ${files})
  file(SHA256 "${SITE}/${path}" digest)
  list(APPEND entries "    {path: '${path}', sha256: '${digest}'}")
  string(APPEND all "${path} ${digest}\n")
endforeach()
string(SHA256 version "${all}")
string(SUBSTRING "${version}" 0 16 version)
list(JOIN entries ",\n" entries)
file(READ "${SOURCE}/src/platform/web/service_worker.js" worker)
set(worker "const site = {\n  version: '${version}',\n  files: [\n${entries},\n  ],\n};\n${worker}")
set(out "${SITE}/service_worker.js")
if(EXISTS "${out}")
  file(READ "${out}" before)
else()
  set(before "")
endif()
if(NOT before STREQUAL worker)
  file(WRITE "${out}" "${worker}")
endif()
