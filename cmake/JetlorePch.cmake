# Precompiled headers: the Qt and standard headers most files include, parsed once
# per group of targets instead of once per file. Only outside headers go in (never
# one of ours): a change to our code rebuilds no header, and the include roots keep
# the floors apart as before.
#
# One header per group of targets that compile with the same options. GCC takes a
# precompiled header only where every macro defined when it was made is defined
# the same way, and where no macro it looked at (_REENTRANT, for one) is defined
# anew; more definitions it never looks at do no harm. So each group's header is
# made by the target with the fewest definitions (-Winvalid-pch, which CMake adds,
# makes a header that is not taken an error in CI):
#   libraries  jl_platform's, taken by the core, the services, the screens and the
#              stand-in library;
#   tests      jl_testsupport's (with GoogleTest and Qt Test), taken by every suite;
#   tools      jetlore-inspect's, taken by the screenshot tool and the benchmarks.
#
# GCC 12 does not keep the `#pragma GCC diagnostic` lines of the headers it
# precompiles, so a warning a library header turns off around its own code can
# appear in a file that inlines that code (a false -Warray-bounds in std::string's
# copy). A file that meets one compiles without the precompiled header
# (JL_PCH_SKIP) and keeps the warning on everywhere else.
# The files a few small targets build (the loaded modules, the network module, the
# application's main) are not worth a header of their own.
#
# Off with -DJETLORE_PCH=OFF (the fuzz preset, built with clang, leaves it off).

set(JL_PCH_COMMON
  <algorithm> <atomic> <cmath> <functional> <map> <memory> <mutex> <optional> <string>
  <vector>
  <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QJsonArray> <QJsonDocument>
  <QJsonObject> <QList> <QLocale> <QLoggingCategory> <QMap> <QObject> <QPointer> <QSet>
  <QString> <QStringList> <QTimeZone> <QTimer> <QUrl> <QVariant> <QVariantMap>
  <QApplication> <QColor> <QEvent> <QFont> <QFontMetrics> <QImage> <QKeyEvent> <QMouseEvent>
  <QPainter> <QPainterPath> <QPixmap> <QPushButton> <QRect> <QScrollArea> <QWidget>)

set(JL_PCH_TESTS ${JL_PCH_COMMON} <thread> <QCoreApplication> <QTemporaryDir> <QTest>
  <gtest/gtest.h>)
set(JL_PCH_TOOLS ${JL_PCH_COMMON} <thread> <QCoreApplication> <QElapsedTimer> <QTemporaryDir>)

# Files that compile without the precompiled header (see above): the lookups'
# statement text, std::string + literal.
set(JL_PCH_SKIP ${CMAKE_SOURCE_DIR}/src/core/codelookups.cpp)

# jetlore_pch(<target> <header list variable>): <target> builds the group's header.
function(jetlore_pch target list)
  if(JETLORE_PCH)
    target_precompile_headers(${target} PRIVATE ${${list}})
  endif()
endfunction()

# jetlore_pch_reuse(<host> <target>...): the targets take the host's header.
function(jetlore_pch_reuse host)
  if(JETLORE_PCH)
    foreach(t IN LISTS ARGN)
      target_precompile_headers(${t} REUSE_FROM ${host})
    endforeach()
  endif()
endfunction()

# jetlore_pch_skip(<target>): the target's files in JL_PCH_SKIP compile without it.
function(jetlore_pch_skip target)
  if(JETLORE_PCH)
    set_source_files_properties(${JL_PCH_SKIP} TARGET_DIRECTORY ${target}
      PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
endfunction()
