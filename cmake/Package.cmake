# The Debian package. `cpack --config build/CPackConfig.cmake -B build/package` (what
# scripts/package runs) makes orvex_<version>_<architecture>.deb from what
# `cmake --install` puts under /usr. dpkg-shlibdeps finds the libraries the programs
# link (Qt, libcurl, libxlsxwriter, the C++ runtime); what they need beyond that is named
# here: a CJK font, and the libcurl version the fetcher's options need.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Orvex maintainers")
set(CPACK_PACKAGE_CONTACT "The Orvex maintainers <maintainers@orvex.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "webmaster's toolbox: how search engines index and rate a site")
# The long description; CPack puts the summary above it and indents it as Debian wants.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Orvex站长工具箱 shows, for one web domain at a time, how seven search engines
(Baidu, Google, Yahoo, Sogou, SOSO, Bing, Youdao) and four rating services
(ChinaRank, Alexa, Google PageRank, Sogou rank) see the site: the pages each
engine has indexed, the backlinks each reports and the four ratings.

It keeps a daily history with a table, a chart and a spreadsheet export, runs
batches over a saved domain list and shows the Baidu weight. orvex-cli runs the
same queries without a window; a systemd user timer (off until enabled) saves
the day's figures of every saved domain. The interface is in Simplified Chinese.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PROJECT_HOMEPAGE_URL})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Without a CJK font every Chinese text of the windows is a row of boxes. libcurl 7.85
# is the first with the protocol lists the fetcher sets.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk | fonts-wqy-zenhei, libcurl4 (>= 7.85.0)")
# Qt's own Chinese texts of the standard buttons (确定/取消); xdg-open for the browser
# links and for opening an exported workbook.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libreoffice-calc | gnumeric")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
