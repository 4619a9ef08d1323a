# Precompiled headers: the Qt and standard headers nearly every file of a layer
# reads are parsed once per layer instead of once per file. Each list names only
# headers the layer already links (no window header in the core, no gtest
# outside the tests). -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON builds without them,
# which shows a file that forgot an include of its own.
set(TALIRON_PCH_CORE
  <algorithm> <functional> <memory> <optional> <vector>
  <QByteArray> <QDate> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList>
  <QObject> <QRegularExpression> <QString> <QStringList> <QVariant>)
set(TALIRON_PCH_UI ${TALIRON_PCH_CORE}
  <QAction> <QApplication> <QDialog> <QDialogButtonBox> <QHBoxLayout> <QLabel>
  <QLineEdit> <QMessageBox> <QPushButton> <QStyle> <QVBoxLayout> <QWidget>)

# The test files read gtest as well (tests/CMakeLists.txt puts the printers of
# Qt values in failure messages ahead of it).
set(TALIRON_PCH_TEST <gtest/gtest.h>)

# Not with a compiler cache: GCC writes a different precompiled header each
# time it builds one, so every file reading it would miss the cache and a
# fresh build folder would compile everything again.
if(CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_DISABLE_PRECOMPILE_HEADERS ON)
endif()
