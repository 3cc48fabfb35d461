#include "ClipStore.h"

#include "FileName.h"
#include "FileOps.h"
#include "HeapPolicy.h"
#include "Log.h"
#include "PoolThreads.h"

#include <QFileInfo>
#include <QHash>
#include <QMetaObject>
#include <QThread>
#include <QCoreApplication>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

// One import from its start to its end. Lives on the GUI thread; workers only get copies of
// what they need and hand their results back through queued calls.
struct ClipStore::ImportRun
{
    QList<ImportItem> items;
    bool thumbnailsWanted = true;
    std::shared_ptr<TaskHandle> handle;
    int submitted = 0;  // items handed to workers
    int applied = 0;    // items turned into clips, in item order
    std::map<int, ImportFileResult> ready;  // finished out of order, waiting for their turn
    QList<ClipFile> clips;
    bool finished = false;
    // The folder of the last clip made: the clips of a folder come in runs and share its text.
    QString lastSourceFolder;
};

struct ClipStore::ImportFileResult
{
    bool started = false;  // false: the run was cancelled before this file
    ClipFileType kind;
    qint64 fileSize = 0;
    FileIdentity identity;
    Inspection inspection;
    // The inspection's thumbnail, made compact on the worker: the GUI thread only files it.
    CompactImage thumbnail;
    // What the inspection logged, written as one block when the file's turn comes.
    QStringList log;
};

struct ClipStore::WorkerLink
{
    // Finished files wait here until the GUI thread takes them all at once: however many
    // workers finish meanwhile, the GUI thread is woken once for them. Workers push without a
    // lock and the GUI thread takes without one, so it never waits for a worker that the
    // scheduler set aside in the middle.
    struct Finished
    {
        std::shared_ptr<ImportRun> run;
        int index = 0;
        ImportFileResult result;
        Finished *next = nullptr;
    };
    std::atomic<Finished *> finished{nullptr};
    std::atomic<bool> takePosted{false};

    // Guards store, which a worker posts to and the store's destructor clears: no post reaches
    // a dead store.
    std::mutex mutex;
    ClipStore *store = nullptr;

    // Those the GUI thread never took, when the store went first.
    ~WorkerLink() { deleteChain(finished.exchange(nullptr)); }

    static void deleteChain(Finished *file)
    {
        while (file)
            delete std::exchange(file, file->next);
    }
};

namespace {

std::mutex hookMutex;
ClipStore::ImportFileHook importFileHook;
ClipStore::Inspector inspectorOverride;

// Imports have threads of their own, so that a file whose inspection hangs until its tools time
// out holds up neither the other work of the pool nor a second import (there are always two).
QThreadPool &importPool()
{
    // The runs were cancelled with their stores; the files in flight finish before the
    // application object goes, while everything they log to and read from still exists.
    static QThreadPool pool;
    static const bool sized = [] {
        // Every file's decoders and pictures take and give back megabytes: kept for the next.
        HeapPolicy::keepLargeBuffers();
        pool.setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
        PoolThreads::startAll(pool);
        if (QCoreApplication::instance())
            qAddPostRoutine([] { importPool().waitForDone(); });
        return true;
    }();
    Q_UNUSED(sized);
    return pool;
}

// Enough files in flight to keep every thread busy while the GUI thread applies results, and few
// enough that a slow file holds back only a handful of finished ones (and their thumbnails).
int filesInFlight()
{
    return importPool().maxThreadCount() * 2;
}

bool progressDue(ClipFileType kind, int done, int total)
{
    return kind == ClipFileType::audio || done % 10 == 0 || done == total;
}

// The tags of an Auto-Mode folder: its name's first "_" part and last "_" part.
AutoModeBatch batchForFolder(const QString &folder)
{
    const QString name = FileName::lastComponent(folder);
    const QStringList parts = name.split(QLatin1Char('_'));
    if (parts.size() < 2)
        return {folder, name, QString()};
    return {folder, parts.first(), parts.last()};
}

// Media files whose names are not UTF-8 could be neither renamed nor told apart from a file
// whose name reads the same: they are left out, and each folder says how many.
void logUndecodableMedia(const QList<FileOps::UndecodableFile> &undecodable)
{
    QStringList folders;
    QHash<QString, int> counts;
    for (const FileOps::UndecodableFile &file : undecodable) {
        if (!ClipFileType::isSupported(file.lossyName))
            continue;
        if (!counts.contains(file.folder))
            folders.append(file.folder);
        ++counts[file.folder];
    }
    for (const QString &folder : std::as_const(folders)) {
        const int count = counts.value(folder);
        Log::line(QStringLiteral("Skipped ") + QString::number(count)
                  + (count == 1 ? QStringLiteral(" file with a name that is") : QStringLiteral(" files with names that are"))
                  + QStringLiteral(" not valid UTF-8 in ") + folder);
    }
}

// What a move or a save left under a hidden name when the program died in its middle: never
// listed, never removed (a file set aside may be the only copy), each told for what it is.
void logLeftovers(const QList<FileOps::Leftover> &leftovers)
{
    for (const FileOps::Leftover &file : leftovers) {
        switch (file.kind) {
        case HiddenName::Kind::partialCopy:
            Log::line(QStringLiteral("Found a partial copy")
                      + (file.ownName.isEmpty() ? QString() : QStringLiteral(" of ") + file.ownName)
                      + QStringLiteral(" left by an interrupted move or save: ") + file.path);
            break;
        case HiddenName::Kind::setAside:
            Log::line(QStringLiteral("Found ") + (file.ownName.isEmpty() ? QStringLiteral("a file") : file.ownName)
                      + QStringLiteral(" set aside whole by an interrupted move; it may be the only copy: ")
                      + file.path);
            break;
        case HiddenName::Kind::unknown:
            Log::line(QStringLiteral("Found a partial copy or a set-aside original left by an interrupted move or "
                                     "save; it may be the only copy: ")
                      + file.path);
            break;
        }
    }
}

} // namespace

void ClipStore::startImportThreads()
{
    importPool();
}

void ClipStore::setImportFileHookForTesting(ImportFileHook hook)
{
    std::lock_guard lock(hookMutex);
    importFileHook = std::move(hook);
}

void ClipStore::setInspectorForTesting(Inspector inspector)
{
    std::lock_guard lock(hookMutex);
    inspectorOverride = std::move(inspector);
}

// Files come out standardized (absolute, cleaned), folders as folder keys.
QList<ImportItem> ClipStore::collectSupportedFiles(const QStringList &urls)
{
    QList<ImportItem> items;
    for (const QString &url : urls) {
        const QString path = FileName::standardized(url);
        if (FileOps::isDirectory(path)) {
            // A folder is searched, never imported itself, also when its name looks like media.
            QList<FileOps::UndecodableFile> undecodable;
            QList<FileOps::Leftover> leftovers;
            const QStringList files = FileOps::visibleFilesUnder(path, &undecodable, &leftovers);
            if (items.capacity() < items.size() + files.size())
                items.reserve(std::max(items.size() + files.size(), 2 * items.capacity()));
            for (const QString &file : files) {
                if (ClipFileType::isSupported(file))
                    items.append({file, path});
            }
            logUndecodableMedia(undecodable);
            logLeftovers(leftovers);
        } else if (FileOps::isRegularFile(path) && ClipFileType::isSupported(path)) {
            // Nothing that is not a file (a path that is gone, a device, a pipe) becomes a clip.
            items.append({path, FileName::parentFolder(path)});
        }
    }
    return items;
}

void ClipStore::importURLs(const QStringList &urls, bool autoMode)
{
    assertGuiThread();

    // One clip per file: not a second time for a file already loaded, being loaded by a
    // running import, or found twice in this drop (the first finding decides its folder).
    // A single dropped folder or file finds each of its files once: then only files already
    // known need looking up, and a first drop on an empty window none at all.
    const QList<ImportItem> found = collectSupportedFiles(urls);
    QSet<QString> known;
    for (const std::shared_ptr<ImportRun> &running : std::as_const(m_imports))
        for (const ImportItem &item : std::as_const(running->items))
            known.insert(item.file);
    for (const ClipFile &clip : std::as_const(m_clips))
        known.insert(FileName::standardized(clip.url));
    const bool foundOnce = urls.size() == 1;
    QList<ImportItem> items;
    if (foundOnce && known.isEmpty()) {
        items = found;
    } else {
        items.reserve(found.size());
        for (const ImportItem &item : found) {
            if (foundOnce) {
                if (known.contains(item.file))
                    continue;
            } else {
                const qsizetype before = known.size();
                known.insert(item.file);
                if (known.size() == before)
                    continue;
            }
            items.append(item);
        }
    }
    if (items.isEmpty())
        return;

    auto run = std::make_shared<ImportRun>();
    run->items = items;
    // Grown once: a list of thousands of clips copied on the way would hold up a result.
    run->clips.reserve(items.size());
    run->thumbnailsWanted = !autoMode;
    run->handle = TaskHandle::make();

    const int total = int(items.size());
    m_isLoading = true;
    ++m_runningImports;
    m_processingProgress = 0;
    m_processingLabel = QStringLiteral("Loading ") + QString::number(total) + QStringLiteral(" files...");

    if (autoMode) {
        // Batches of an import that is still running wait for the same end of load: keep them.
        if (m_runningImports == 1)
            m_autoModeBatches.clear();
        for (const QString &url : urls) {
            const QString folder = FileName::folderKey(url);
            if (FileOps::isDirectory(folder))
                m_autoModeBatches.append(batchForFolder(folder));
        }
    }

    m_processingTask = run->handle;
    m_imports.append(run);
    refreshProcessingFlag();
    notify();

    if (!m_importLink) {
        m_importLink = std::make_shared<WorkerLink>();
        m_importLink->store = this;
    }
    startImportWork(run);
}

// Hands further files to the pool, keeping a bounded window ahead of the next file to apply.
void ClipStore::startImportWork(const std::shared_ptr<ImportRun> &run)
{
    const int total = int(run->items.size());
    const int window = filesInFlight();
    while (!run->finished && run->submitted < total && run->submitted - run->applied < window
           && !run->handle->isCancelled()) {
        const int index = run->submitted++;
        const ImportItem item = run->items.at(index);
        const bool thumbnailWanted = run->thumbnailsWanted;
        const std::shared_ptr<TaskHandle> handle = run->handle;
        const std::shared_ptr<WorkerLink> link = m_importLink;

        importPool().start([run, index, item, thumbnailWanted, handle, link] {
            ImportFileResult result;
            if (!handle->isCancelled()) {
                // The file's lines wait for its turn, so that each file's lines stand together
                // and files follow each other in import order.
                Log::Collector lines;
                result.started = true;
                result.kind = ClipFileType::classify(item.file);
                ImportFileHook hook;
                Inspector inspector;
                {
                    std::lock_guard lock(hookMutex);
                    hook = importFileHook;
                    inspector = inspectorOverride;
                }
                if (hook)
                    hook(item.file, thumbnailWanted);
                // Follows a link to the file it points to; 0 when the size cannot be read.
                const QFileInfo info(item.file);
                result.fileSize = info.exists() ? info.size() : 0;
                result.identity = FileIdentity::of(item.file);
                result.inspection = inspector ? inspector(item.file, result.kind, thumbnailWanted)
                                              : ClipStore::inspectFile(item.file, result.kind, thumbnailWanted);
                result.thumbnail = CompactImage::encode(result.inspection.thumbnail);
                result.inspection.thumbnail = QImage();
                result.log = lines.take();
            }
            auto *file = new WorkerLink::Finished{run, index, std::move(result)};
            file->next = link->finished.load(std::memory_order_relaxed);
            while (!link->finished.compare_exchange_weak(file->next, file, std::memory_order_release,
                                                         std::memory_order_relaxed)) {
            }
            if (link->takePosted.exchange(true))
                return;
            std::lock_guard lock(link->mutex);
            if (ClipStore *store = link->store)
                QMetaObject::invokeMethod(store, [store] { store->takeImportResults(); }, Qt::QueuedConnection);
        });
    }
}

void ClipStore::takeImportResults()
{
    assertGuiThread();
    // Cleared before taking: a file pushed after the take posts again.
    m_importLink->takePosted.store(false);
    WorkerLink::Finished *file = m_importLink->finished.exchange(nullptr, std::memory_order_acquire);
    std::vector<std::shared_ptr<ImportRun>> runs;
    for (; file; delete std::exchange(file, file->next)) {
        if (file->run->finished)
            continue;
        file->run->ready.emplace(file->index, std::move(file->result));
        if (std::find(runs.cbegin(), runs.cend(), file->run) == runs.cend())
            runs.push_back(file->run);
    }
    for (const std::shared_ptr<ImportRun> &run : runs)
        applyReadyResults(run);
}

// Results arrive in any order; they become clips strictly in item order.
void ClipStore::applyReadyResults(const std::shared_ptr<ImportRun> &run)
{
    if (run->finished)
        return;
    const int total = int(run->items.size());
    while (run->applied < total) {
        // The file in hand when a cancel comes is finished; none after it is made, whatever
        // finished later.
        auto next = run->ready.find(run->applied);
        if (next == run->ready.end()) {
            startImportWork(run);
            return;
        }
        if (!next->second.started)
            break;
        applyImportResult(*run, next->second);
        run->ready.erase(next);
        if (run->handle->isCancelled())
            break;
    }
    finishImport(run);
}

void ClipStore::applyImportResult(ImportRun &run, ImportFileResult &result)
{
    const ImportItem &item = run.items.at(run.applied);
    Inspection &facts = result.inspection;
    Log::lines(result.log);

    ClipFile clip;
    clip.id = QUuid::createUuid();
    clip.url = item.file;
    const QStringView file(item.file);
    const QString &last = run.lastSourceFolder;
    if (last.isEmpty() || last.size() >= file.size() || !file.startsWith(last) || file[last.size()] != u'/'
        || file.indexOf(u'/', last.size() + 1) >= 0)
        run.lastSourceFolder = FileName::parentFolder(item.file);
    clip.sourceFolder = run.lastSourceFolder;
    clip.displayFolder = item.displayFolder;
    clip.originalName = FileName::lastComponent(item.file);
    clip.fileType = result.kind;
    clip.fileSize = result.fileSize;
    clip.identity = result.identity;
    clip.resolution = facts.resolution;
    clip.fps = facts.fps;
    clip.duration = facts.duration;
    clip.timecodeStart = facts.timecodeStart;
    clip.colorProfile = facts.colorProfile;
    clip.colorPrimaries = facts.colorPrimaries;
    clip.cameraModel = facts.cameraModel;
    clip.lensInfo = facts.lensInfo;

    if (!result.thumbnail.isNull())
        m_thumbnails.insert(clip.id, result.thumbnail);
    m_folderImportCounts[clip.sourceFolder] += 1;
    m_folderPendingCounts[clip.sourceFolder] += 1;
    run.clips.append(std::move(clip));

    const int done = ++run.applied;
    const int total = int(run.items.size());
    if (progressDue(result.kind, done, total)) {
        m_processingProgress = double(done) / double(total);
        m_processingLabel = QStringLiteral("Loading file ") + QString::number(done) + QStringLiteral(" of ")
            + QString::number(total) + QStringLiteral("...");
        notify();
    }
}

void ClipStore::finishImport(const std::shared_ptr<ImportRun> &run)
{
    run->finished = true;
    run->ready.clear();
    m_imports.removeOne(run);

    // The clips go in before any flag drops, so whoever reacts to the end of the load sees them.
    admitImportedClips(run->clips);
    if (!run->clips.isEmpty()) {
        // Handed over whole into an empty list, moved onto the end of a full one: never copied.
        if (m_clips.isEmpty())
            m_clips = std::exchange(run->clips, {});
        else
            m_clips.append(std::exchange(run->clips, {}));
        notify();
    }

    if (m_processingTask == run->handle)
        m_processingTask.reset();
    --m_runningImports;
    if (m_runningImports > 0) {
        refreshProcessingFlag();
        return;
    }
    m_isLoading = false;
    m_processingProgress = 0;
    m_processingLabel.clear();
    refreshProcessingFlag();
    notify();
    emit loadFinished();
}

void ClipStore::detachImports()
{
    for (const std::shared_ptr<ImportRun> &run : std::as_const(m_imports))
        run->handle->cancel();
    if (m_importLink) {
        std::lock_guard lock(m_importLink->mutex);
        m_importLink->store = nullptr;
    }
}
