#pragma once
// The phone's Core Data stack as the application delegate keeps it: a model, a coordinator
// with one SQLite store ("Quellbreeze.sqlite" in the documents folder) and a context. Nothing
// in the application reads or writes it; it is made by the first save (at termination). A
// store that cannot be opened, or a save that fails, is logged and the application goes on.
//
// Main thread.

#include <QString>
#include <QStringList>

#include <memory>

struct sqlite3;

// The model: the entities of the bundle's model resource "Quellbreeze.momd" (a folder whose
// file names are the entity names); none without it.
class NSManagedObjectModel {
public:
    static std::shared_ptr<NSManagedObjectModel> modelFromBundle();
    const QStringList& entityNames() const { return m_entities; }

private:
    QStringList m_entities;
};

class NSPersistentStoreCoordinator {
public:
    explicit NSPersistentStoreCoordinator(std::shared_ptr<NSManagedObjectModel> model);
    ~NSPersistentStoreCoordinator();
    NSPersistentStoreCoordinator(const NSPersistentStoreCoordinator&) = delete;
    NSPersistentStoreCoordinator& operator=(const NSPersistentStoreCoordinator&) = delete;

    // Opens (making it when missing) the SQLite store at the path; false with a reason.
    bool addSQLiteStoreAtPath(const QString& path, QString* error = nullptr);
    bool hasStore() const { return m_db != nullptr; }
    const std::shared_ptr<NSManagedObjectModel>& model() const { return m_model; }

private:
    std::shared_ptr<NSManagedObjectModel> m_model;
    sqlite3* m_db = nullptr;
};

class NSManagedObjectContext {
public:
    explicit NSManagedObjectContext(std::shared_ptr<NSPersistentStoreCoordinator> coordinator)
        : m_coordinator(std::move(coordinator))
    {
    }
    // Nothing ever changes the context's objects.
    bool hasChanges() const { return false; }
    bool save(QString* error = nullptr);

private:
    std::shared_ptr<NSPersistentStoreCoordinator> m_coordinator;
};

// The three, each made on first use.
class CoreDataStack {
public:
    static constexpr const char* StoreFileName = "Quellbreeze.sqlite";

    std::shared_ptr<NSManagedObjectModel> managedObjectModel();
    // None when the store cannot be added (logged).
    std::shared_ptr<NSPersistentStoreCoordinator> persistentStoreCoordinator();
    // None without a coordinator.
    std::shared_ptr<NSManagedObjectContext> managedObjectContext();
    // Saves the context when it has changes; a failure is logged.
    void saveContext();

private:
    std::shared_ptr<NSManagedObjectModel> m_model;
    std::shared_ptr<NSPersistentStoreCoordinator> m_coordinator;
    std::shared_ptr<NSManagedObjectContext> m_context;
    bool m_coordinatorTried = false;
};
