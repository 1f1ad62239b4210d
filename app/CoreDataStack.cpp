/*
 * Opens the application's Core Data stack lazily, in the order model, coordinator, context. The
 * model lists the file names of the bundle's model folder, the coordinator owns one SQLite handle
 * that is closed when it is destroyed, and the context only checks that a store exists when
 * saving. A store that fails to open is tried once per stack; after that every accessor returns
 * null without logging again.
 */
#include "app/CoreDataStack.h"

#include "platform/foundation/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

#include <sqlite3.h>

Q_LOGGING_CATEGORY(lcCoreData, "quellbreeze.app.coredata")

using platform::Paths;

std::shared_ptr<NSManagedObjectModel> NSManagedObjectModel::modelFromBundle()
{
    auto model = std::make_shared<NSManagedObjectModel>();
    const QString folder = Paths::bundleResource(QStringLiteral("Quellbreeze"), QStringLiteral("momd"));
    // A missing or non-folder resource leaves the model with no entities; names are sorted by file
    // name.
    if (!folder.isNull() && QFileInfo(folder).isDir())
        model->m_entities = QDir(folder).entryList(QDir::Files, QDir::Name);
    return model;
}

NSPersistentStoreCoordinator::NSPersistentStoreCoordinator(std::shared_ptr<NSManagedObjectModel> model)
    : m_model(std::move(model))
{
}

NSPersistentStoreCoordinator::~NSPersistentStoreCoordinator()
{
    if (m_db)
        sqlite3_close(m_db);
}

bool NSPersistentStoreCoordinator::addSQLiteStoreAtPath(const QString& path, QString* error)
{
    // Adding is idempotent: once a handle is held, later calls keep it and report success.
    if (m_db)
        return true;
    sqlite3* db = nullptr;
    const int opened = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Opening is lazy: the first statement shows whether the file is a database at all.
    const int checked = opened == SQLITE_OK ? sqlite3_exec(db, "PRAGMA schema_version;", nullptr, nullptr, nullptr) : opened;
    if (checked != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails, so its message is preferred;
        // only without one is the result code described.
        if (error)
            *error = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(opened));
        // Closing a null handle is a no-op in SQLite, so this covers both failure paths.
        sqlite3_close(db);
        return false;
    }
    m_db = db;
    return true;
}

bool NSManagedObjectContext::save(QString* error)
{
    if (!m_coordinator || !m_coordinator->hasStore()) {
        if (error)
            *error = QStringLiteral("no store");
        return false;
    }
    // With a store present the save reports success without writing anything.
    return true;
}

std::shared_ptr<NSManagedObjectModel> CoreDataStack::managedObjectModel()
{
    if (!m_model)
        m_model = NSManagedObjectModel::modelFromBundle();
    return m_model;
}

std::shared_ptr<NSPersistentStoreCoordinator> CoreDataStack::persistentStoreCoordinator()
{
    if (m_coordinator || m_coordinatorTried)
        return m_coordinator;
    // Set before trying, so a failed open is not retried and the warning is logged once.
    m_coordinatorTried = true;
    auto coordinator = std::make_shared<NSPersistentStoreCoordinator>(managedObjectModel());
    const QString path = Paths::ensureDir(Paths::documents()) + QLatin1Char('/') + QString::fromLatin1(StoreFileName);
    QString error;
    if (!coordinator->addSQLiteStoreAtPath(path, &error)) {
        // Nothing keeps data in this store: the application goes on without it.
        qCWarning(lcCoreData).noquote() << "the store" << path << "cannot be opened:" << error;
        return nullptr;
    }
    m_coordinator = coordinator;
    return m_coordinator;
}

std::shared_ptr<NSManagedObjectContext> CoreDataStack::managedObjectContext()
{
    if (m_context)
        return m_context;
    const auto coordinator = persistentStoreCoordinator();
    // Without a coordinator no context is made; later calls ask again and get the cached null from
    // the coordinator.
    if (!coordinator)
        return nullptr;
    m_context = std::make_shared<NSManagedObjectContext>(coordinator);
    return m_context;
}

void CoreDataStack::saveContext()
{
    // Asking for the context opens the store (once) even when there is nothing to save.
    const auto context = managedObjectContext();
    if (!context || !context->hasChanges())
        return;
    QString error;
    if (!context->save(&error))
        qCWarning(lcCoreData).noquote() << "the store was not saved:" << error;
}
