// filedlg.cpp: the file dialog -- WinFileDlg over the toolkit's own (not the desktop's) file
// dialog, whose name field and type box are windows of the entry-field and combination-box
// classes; every file it would list is offered to the dialog procedure as FDM_FILTER; the
// default procedure and the list of chosen names; the test helpers that read and select names.
#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QSortFilterProxyModel>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <set>

#include "pm/pmint.h"

namespace pmi {
namespace {

const char* kAllFiles = "<All Files>";

bool hasWildcard(const QString& s) { return s.contains('*') || s.contains('?'); }

// Lists the directories and the files that the dialog procedure accepts.
class FilterModel : public QSortFilterProxyModel {
 public:
  HWND hwnd = 0;
  // Asks again about every file (after the dialog procedure's view of the name field changed).
  void refilter() {
    if (filtering_) {
      QTimer::singleShot(0, this, [this] { refilter(); });
      return;
    }
    invalidateFilter();
  }

 protected:
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
    auto* fs = static_cast<QFileSystemModel*>(sourceModel());
    QModelIndex i = fs->index(row, 0, parent);
    if (!i.isValid() || fs->isDir(i)) return true;
    std::string name = toPm(fs->fileName(i));
    filtering_ = true;
    bool listed = WinSendMsg(hwnd, FDM_FILTER, MPFROMP(name.c_str()), 0) != 0;
    filtering_ = false;
    return listed;
  }

 private:
  mutable bool filtering_ = false;
};

// The dialog: what the user does with its buttons reaches the dialog procedure as WM_COMMAND,
// which decides whether it ends.
class FileDialogWidget : public QFileDialog {
 public:
  FileDialogWidget(QWidget* parent, PFILEDLG pfd) : QFileDialog(parent), pfd(pfd) {}

  PFILEDLG pfd;
  HWND hwnd = 0;
  FilterModel* proxy = nullptr;
  QString pattern = "*";     // what the default filter matches: the last patterns of the name field
  std::set<QString> loaded;  // directories whose files have all been read

  QFileSystemModel* files() const { return static_cast<QFileSystemModel*>(proxy->sourceModel()); }
  QLineEdit* nameField() const { return findChild<QLineEdit*>("fileNameEdit"); }
  QListView* list() const { return findChild<QListView*>("listView"); }

  void accept() override { command(DID_OK); }
  void reject() override { command(DID_CANCEL); }
  void done(int r) override { command(r == QDialog::Accepted ? DID_OK : DID_CANCEL); }

 protected:
  void closeEvent(QCloseEvent* e) override {
    e->ignore();
    WinSendMsg(hwnd, WM_CLOSE, 0, 0);
  }

 private:
  void command(USHORT id) { WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE)); }
};

FileDialogWidget* dialogOf(HWND hwnd) {
  WindowPtr w = find(hwnd);
  return w ? dynamic_cast<FileDialogWidget*>(w->widget.data()) : nullptr;
}

// The name field: an entry field whose text, when the program sets it, filters the list again.
MRESULT EXPENTRY FileNameFieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  MRESULT r = kEntryClass.proc(hwnd, msg, mp1, mp2);
  if (msg == WM_SETWINDOWPARAMS) {
    WindowPtr w = find(hwnd);
    if (FileDialogWidget* d = w ? dialogOf(w->parent) : nullptr) {
      if (hasWildcard(fromPm(w->text))) d->pattern = fromPm(w->text);
      d->proxy->refilter();
    }
  }
  return r;
}

// Windows of the control classes for the toolkit dialog's name field and type box.
void adoptControls(FileDialogWidget* d) {
  HWND dlg = d->hwnd;
  if (QLineEdit* e = d->nameField()) {
    WindowPtr w =
        newWindow(K_ENTRY, WC_ENTRYFIELD, dlg, dlg, DID_FILENAME_FIELD, WS_VISIBLE | WS_TABSTOP, FileNameFieldProc);
    attachWidget(w, e);
    HWND h = w->hwnd;
    QObject::connect(e, &QLineEdit::textChanged, [h] { notifyOwner(h, EN_CHANGE); });
    // Typing filters the list again at once.
    QObject::connect(e, &QLineEdit::textEdited, d, [d](const QString& text) {
      if (hasWildcard(text)) d->pattern = text;
      d->proxy->refilter();
    });
  }
  if (auto* c = d->findChild<QComboBox*>("fileTypeCombo")) {
    WindowPtr w = newWindow(K_COMBOBOX, WC_COMBOBOX, dlg, dlg, DID_FILTER_CB,
                            WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, kComboBoxClass.proc);
    adoptComboBox(w, c);
  }
}

// The type box: the entry for all files, then the program's type names. Each filters nothing
// itself (the dialog procedure decides what is listed); the box shows the names alone.
void fillTypes(FileDialogWidget* d, const FILEDLG& fd) {
  QStringList filters{QString(kAllFiles) + " (*)"};
  QString initial = filters.front();
  for (PCSZ const* t = fd.papszITypeList; t != nullptr && *t != nullptr; t++) {
    filters << fromPm(*t) + " (*)";
    if (fd.pszIType != nullptr && strcmp(fd.pszIType, *t) == 0) initial = filters.back();
  }
  d->setOption(QFileDialog::HideNameFilterDetails, true);
  d->setNameFilters(filters);
  d->selectNameFilter(initial);
}

// The directory and the name or patterns of szFullFile.
void startIn(FileDialogWidget* d, const FILEDLG& fd) {
  QString full = fromPm(std::string(fd.szFullFile, strnlen(fd.szFullFile, sizeof fd.szFullFile)));
  int slash = full.lastIndexOf('/');
  QString dir = slash >= 0 ? full.left(slash + 1) : QDir::currentPath();
  QString rest = slash >= 0 ? full.mid(slash + 1) : full;
  if (!QFileInfo(dir).isDir()) dir = QDir::currentPath();
  d->setDirectory(dir);
  if (hasWildcard(rest)) {
    d->pattern = rest;
    if (QLineEdit* e = d->nameField()) e->setText(rest);
  } else if (!rest.isEmpty()) {
    d->selectFile(rest);
  }
}

void placeDialog(FileDialogWidget* d, const FILEDLG& fd, QWidget* ownerTop) {
  d->adjustSize();
  QScreen* s = QGuiApplication::primaryScreen();
  QRect screen = s != nullptr ? s->availableGeometry() : QRect(0, 0, 1024, 768);
  if (fd.fl & FDS_CENTER) {
    QRect over = ownerTop != nullptr && ownerTop->isVisible() ? ownerTop->geometry() : screen;
    d->move(over.x() + (over.width() - d->width()) / 2, over.y() + (over.height() - d->height()) / 2);
  } else {
    d->move(fd.x, screen.height() - fd.y - d->height());
  }
}

FileDialogWidget* makeDialogWidget(PFILEDLG pfd, QWidget* ownerTop) {
  auto* d = new FileDialogWidget(ownerTop, pfd);
  d->setOption(QFileDialog::DontUseNativeDialog, true);
  d->setOption(QFileDialog::DontUseCustomDirectoryIcons, true);
  bool save = (pfd->fl & FDS_SAVEAS_DIALOG) && !(pfd->fl & FDS_OPEN_DIALOG);
  d->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  d->setFileMode(save                          ? QFileDialog::AnyFile
                 : (pfd->fl & FDS_MULTIPLESEL) ? QFileDialog::ExistingFiles
                                               : QFileDialog::ExistingFile);
  d->setViewMode(QFileDialog::List);
  d->setWindowTitle(pfd->pszTitle != nullptr ? fromPm(pfd->pszTitle) : QString(save ? "Save As" : "Open"));
  d->setLabelText(QFileDialog::Accept, pfd->pszOKButton != nullptr ? mnemonicText(pfd->pszOKButton) : QString("OK"));
  d->proxy = new FilterModel;
  d->setProxyModel(d->proxy);  // the dialog owns it from here
  QObject::connect(d->files(), &QFileSystemModel::directoryLoaded, d,
                   [d](const QString& path) { d->loaded.insert(QDir::cleanPath(path)); });
  if (pfd->fl & FDS_HELPBUTTON) {
    if (auto* box = d->findChild<QDialogButtonBox*>("buttonBox")) {
      QPushButton* help = box->addButton(QDialogButtonBox::Help);
      QObject::connect(help, &QPushButton::clicked, d,
                       [d] { WinSendMsg(d->hwnd, WM_HELP, MPFROMSHORT(DID_HELP_PB), 0); });
    }
  }
  return d;
}

// The chosen names in the order the list shows them: the files selected in the list, else the
// names typed into the name field. Empty when that is no choice yet (patterns, a directory, a
// name that does not exist for opening).
QStringList chosenNames(FileDialogWidget* d) {
  QFileSystemModel* fs = d->files();
  QStringList names;
  if (QListView* v = d->list()) {
    for (const QModelIndex& i : v->selectionModel()->selectedRows()) {
      QModelIndex src = d->proxy->mapToSource(i);
      if (!fs->isDir(src)) names << fs->filePath(src);
    }
  }
  QLineEdit* e = d->nameField();
  QString typed = e != nullptr ? e->text().trimmed() : QString();
  if (names.isEmpty() && !typed.isEmpty() && !hasWildcard(typed)) names = d->selectedFiles();
  bool open = d->acceptMode() == QFileDialog::AcceptOpen;
  for (const QString& n : names) {
    QFileInfo info(n);
    if (info.isDir() || (open && !info.isFile())) return {};
  }
  auto row = [&](const QString& n) { return d->proxy->mapFromSource(fs->index(n)).row(); };
  std::stable_sort(names.begin(), names.end(), [&](const QString& a, const QString& b) { return row(a) < row(b); });
  return names;
}

void fillResult(PFILEDLG pfd, const QStringList& names) {
  copyOut(toPm(names.front()), CCHMAXPATH, pfd->szFullFile);
  pfd->ulFQFCount = (ULONG)names.size();
  pfd->papszFQFilename = nullptr;
  if (pfd->fl & FDS_MULTIPLESEL) {
    pfd->papszFQFilename = new PSZ[names.size() + 1];
    for (qsizetype i = 0; i < names.size(); i++) {
      pfd->papszFQFilename[i] = new CHAR[CCHMAXPATH];
      copyOut(toPm(names[i]), CCHMAXPATH, pfd->papszFQFilename[i]);
    }
    pfd->papszFQFilename[names.size()] = nullptr;
  }
}

// OK: a directory in the name field is entered, patterns filter the list, an incomplete choice
// keeps the dialog up; otherwise the names go into the record and the dialog ends.
void finishOk(HWND hwnd, FileDialogWidget* d) {
  QLineEdit* e = d->nameField();
  QString typed = e != nullptr ? e->text().trimmed() : QString();
  QStringList names = chosenNames(d);
  if (names.isEmpty()) {
    QFileInfo dir(d->directory(), typed);
    if (!typed.isEmpty() && !hasWildcard(typed) && dir.isDir()) {
      d->setDirectory(dir.absoluteFilePath());
      e->clear();
    } else if (hasWildcard(typed)) {
      d->pattern = typed;
      d->proxy->refilter();
    } else {
      WinAlarm(HWND_DESKTOP, WA_WARNING);
    }
    return;
  }
  std::string first = toPm(names.front());
  if (WinSendMsg(hwnd, FDM_VALIDATE, MPFROMP(first.c_str()), 0) == 0) return;
  fillResult(d->pfd, names);
  d->pfd->lReturn = DID_OK;
  WinDismissDlg(hwnd, DID_OK);
}

void waitForListing(FileDialogWidget* d) {
  QString dir = QDir::cleanPath(d->directory().absolutePath());
  QElapsedTimer t;
  t.start();
  while (!d->loaded.count(dir) && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  // The model sorts what it read a moment later.
  for (int i = 0; i < 5; i++) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The files the list shows now, in its order, with their places in the proxy model.
std::vector<QModelIndex> listedFiles(FileDialogWidget* d) {
  std::vector<QModelIndex> out;
  QListView* v = d->list();
  if (v == nullptr) return out;
  QModelIndex root = v->rootIndex();
  for (int r = 0; r < d->proxy->rowCount(root); r++) {
    QModelIndex i = d->proxy->index(r, 0, root);
    if (!d->files()->isDir(d->proxy->mapToSource(i))) out.push_back(i);
  }
  return out;
}

}  // namespace

PVOID fileDialogRecord(HWND hwnd) {
  FileDialogWidget* d = dialogOf(hwnd);
  return d != nullptr ? d->pfd : nullptr;
}

}  // namespace pmi

using namespace pmi;

HWND WinFileDlg(HWND hwndParent, HWND hwndOwner, PFILEDLG pfild) {
  if (pfild == nullptr) return NULLHANDLE;
  PM_ON_GUI_THREAD(WinFileDlg(hwndParent, hwndOwner, pfild));
  if (!isGuiThread()) return NULLHANDLE;
  pfild->lReturn = 0;
  pfild->lSRC = 0;
  pfild->papszFQFilename = nullptr;
  pfild->ulFQFCount = 0;
  WindowPtr owner = find(hwndOwner);
  QWidget* ownerTop = owner && owner->widget ? owner->widget->window() : nullptr;
  FileDialogWidget* d = makeDialogWidget(pfild, ownerTop);
  WindowPtr w = newWindow(K_DIALOG, "#pm.filedialog", hwndParent == 0 ? HWND_DESKTOP : hwndParent, hwndOwner,
                          DID_FILE_DIALOG, 0, pfild->pfnDlgProc != nullptr ? pfild->pfnDlgProc : WinDefFileDlgProc);
  w->text = toPm(d->windowTitle());
  w->templateId = DID_FILE_DIALOG;
  attachWidget(w, d);
  HWND hwnd = w->hwnd;
  d->hwnd = hwnd;
  d->proxy->hwnd = hwnd;
  WinSetWindowPtr(hwnd, QWL_USER, pfild);
  fillTypes(d, *pfild);
  adoptControls(d);
  startIn(d, *pfild);
  placeDialog(d, *pfild, ownerTop);
  WinSendMsg(hwnd, WM_INITDLG, MPFROMHWND(WinWindowFromID(hwnd, DID_FILENAME_FIELD)), MPFROMP(pfild));
  if (!find(hwnd)) return NULLHANDLE;
  if (pfild->fl & FDS_MODELESS) {
    d->show();
    return hwnd;
  }
  ULONG result = WinProcessDlg(hwnd);
  if (pfild->lReturn == 0) pfild->lReturn = (LONG)result;
  if (find(hwnd)) WinDestroyWindow(hwnd);
  return (HWND)TRUE;
}

MRESULT WinDefFileDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  FileDialogWidget* d = dialogOf(hwnd);
  if (d == nullptr) return WinDefDlgProc(hwnd, msg, mp1, mp2);
  switch (msg) {
    case FDM_FILTER: return MRFROMLONG(QDir::match(d->pattern, fromPm((PCSZ)mp1)) ? TRUE : FALSE);
    case FDM_VALIDATE: return MRFROMLONG(TRUE);
    case WM_COMMAND:
      if (SHORT1FROMMP(mp1) == DID_OK) {
        finishOk(hwnd, d);
      } else if (SHORT1FROMMP(mp1) == DID_CANCEL) {
        d->pfd->lReturn = DID_CANCEL;
        WinDismissDlg(hwnd, DID_CANCEL);
      }
      return 0;
    case WM_HELP: return 0;
    default: return WinDefDlgProc(hwnd, msg, mp1, mp2);
  }
}

BOOL WinFreeFileDlgList(PSZ* papszFQFilename) {
  if (papszFQFilename == nullptr) return FALSE;
  for (PSZ* p = papszFQFilename; *p != nullptr; p++) delete[] * p;
  delete[] papszFQFilename;
  return TRUE;
}

ULONG PmQueryFileDlgNames(HWND hwndDlg, ULONG cbBuffer, PCH pchBuffer) {
  FileDialogWidget* d = dialogOf(hwndDlg);
  if (d == nullptr || !isGuiThread()) {
    copyOut("", (LONG)cbBuffer, pchBuffer);
    return 0;
  }
  waitForListing(d);
  std::string all;
  std::vector<QModelIndex> listed = listedFiles(d);
  for (const QModelIndex& i : listed) {
    if (!all.empty()) all += '\n';
    all += toPm(d->files()->fileName(d->proxy->mapToSource(i)));
  }
  copyOut(all, (LONG)cbBuffer, pchBuffer);
  return (ULONG)listed.size();
}

BOOL PmSelectFileDlgNames(HWND hwndDlg, PCSZ pszNames) {
  FileDialogWidget* d = dialogOf(hwndDlg);
  if (d == nullptr || pszNames == nullptr || !isGuiThread() || d->list() == nullptr) return FALSE;
  waitForListing(d);
  QStringList want = fromPm(pszNames).split('\n', Qt::SkipEmptyParts);
  if (want.isEmpty() || (want.size() > 1 && d->fileMode() != QFileDialog::ExistingFiles)) return FALSE;
  std::vector<QModelIndex> listed = listedFiles(d);
  std::vector<QModelIndex> picks;
  for (const QString& name : want) {
    auto it = std::find_if(listed.begin(), listed.end(), [&](const QModelIndex& i) {
      return d->files()->fileName(d->proxy->mapToSource(i)) == name;
    });
    if (it == listed.end()) return FALSE;
    picks.push_back(*it);
  }
  // As clicks would: the first alone, each further one added (with Ctrl held).
  d->list()->setFocus(Qt::MouseFocusReason);
  QItemSelectionModel* sel = d->list()->selectionModel();
  for (size_t k = 0; k < picks.size(); k++) {
    auto how = (k == 0 ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Select) | QItemSelectionModel::Rows;
    sel->setCurrentIndex(picks[k], how);
  }
  // The clicked names stand in the name field, quoted when there are several.
  if (want.size() > 1)
    for (QString& n : want) n = '"' + n + '"';
  if (QLineEdit* e = d->nameField()) e->setText(want.join(' '));
  QCoreApplication::processEvents();
  return TRUE;
}
