# Writes the site's service worker (cmake -P): SITE, the site folder; FILES, its files separated
# by "|"; TEMPLATE, sw.js.in. The cache's name is a hash of the files' contents, so that every
# build that changes a file replaces the cached site; each file's own hash lets the worker
# refuse files of another build.
string(REPLACE "|" ";" files "${FILES}")
set(hashes "")
set(ZELVANE_SITE_FILES "'./'")
file(SHA256 "${SITE}/index.html" index_hash)
set(ZELVANE_SITE_HASHES "'./': '${index_hash}'")
foreach(file IN LISTS files)
  file(SHA256 "${SITE}/${file}" hash)
  string(APPEND hashes "${file} ${hash}\n")
  string(APPEND ZELVANE_SITE_FILES ", '${file}'")
  string(APPEND ZELVANE_SITE_HASHES ",\n  '${file}': '${hash}'")
endforeach()
string(SHA256 version "${hashes}")
string(SUBSTRING "${version}" 0 16 ZELVANE_SITE_VERSION)
configure_file("${TEMPLATE}" "${SITE}/sw.js" @ONLY)
