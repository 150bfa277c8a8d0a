/*
 * Checks how the container creates, shares and refuses objects, and how the assembler fills a
 * container. A small graph serves as the probe: a session holds a reader and a writer that both
 * need a store, so comparing store pointers shows whether an object was shared. Registered
 * factories get a resolver and pull their own dependencies through it, which makes one resolve()
 * call walk the whole graph.
 */
#include "Assembler.h"
#include "Container.h"
#include "DependencyInjectionError.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using di::Container;
using di::DependencyInjectionError;
using di::ObjectScope;
using di::Resolver;

struct IStore {
    virtual ~IStore() = default;
};
struct Store : IStore {};

struct IClock {
    virtual ~IClock() = default;
};
struct Clock : IClock {};

// Two holders of the same dependency, and one object that holds both.
struct Reader {
    std::shared_ptr<IStore> store;
};
struct Writer {
    std::shared_ptr<IStore> store;
};
struct Session {
    std::shared_ptr<Reader> reader;
    std::shared_ptr<Writer> writer;
    std::shared_ptr<IClock> clock;
};

// The store's scope is the caller's choice and the clock is one per container. The other three
// name no scope and take the container's default.
void registerSession(Container& container, ObjectScope storeScope) {
    container.registerType<IStore>([](Resolver&) { return std::make_shared<Store>(); }, storeScope);
    container.registerType<IClock>([](Resolver&) { return std::make_shared<Clock>(); }, ObjectScope::container);
    container.registerType<Reader>([](Resolver& r) { return std::make_shared<Reader>(Reader{r.resolve<IStore>()}); });
    container.registerType<Writer>([](Resolver& r) { return std::make_shared<Writer>(Writer{r.resolve<IStore>()}); });
    container.registerType<Session>([](Resolver& r) {
        // Braced initialization runs from left to right, so the clock comes last. The test of a
        // failed resolution counts on this: reader, writer and store exist by the time the clock
        // fails.
        return std::make_shared<Session>(Session{r.resolve<Reader>(), r.resolve<Writer>(), r.resolve<IClock>()});
    });
}

TEST(ContainerTest, GraphScopeSharesWithinOneResolutionOnly) {
    Container container;
    registerSession(container, ObjectScope::graph);

    const auto first = container.resolve<Session>();
    const auto second = container.resolve<Session>();

    EXPECT_EQ(first->reader->store, first->writer->store);
    EXPECT_NE(first->reader->store, second->reader->store);
    EXPECT_NE(first, second);
    // Each direct call is a resolution of its own, so even the shared scope gives two different
    // stores.
    EXPECT_NE(container.resolve<IStore>(), container.resolve<IStore>());
}

TEST(ContainerTest, ContainerScopeMakesOneObjectForAllResolutions) {
    Container container;
    registerSession(container, ObjectScope::container);
    int made = 0;
    // Replaces the clock that registerSession() registered; the counter would stay at 0 if the old
    // factory were still in use.
    container.registerType<IClock>(
        [&made](Resolver&) {
            ++made;
            return std::make_shared<Clock>();
        },
        ObjectScope::container);

    const auto first = container.resolve<Session>();
    const auto second = container.resolve<Session>();

    // Compares the reader of one session with the writer of the other, so the store must be shared
    // across resolutions and not just within one.
    EXPECT_EQ(first->reader->store, second->writer->store);
    EXPECT_EQ(first->clock, second->clock);
    EXPECT_EQ(container.resolve<IClock>(), first->clock);
    EXPECT_EQ(made, 1);
}

TEST(ContainerTest, DefaultScopeIsTheContainersOwn) {
    Container perGraph;
    perGraph.registerType<IStore>([](Resolver&) { return std::make_shared<Store>(); });
    Container singletons(ObjectScope::container);
    singletons.registerType<IStore>([](Resolver&) { return std::make_shared<Store>(); });

    EXPECT_NE(perGraph.resolve<IStore>(), perGraph.resolve<IStore>());
    EXPECT_EQ(singletons.resolve<IStore>(), singletons.resolve<IStore>());
}

// The error must name the type that failed, which need not be the one asked for: in the second row
// Session is requested, but IClock is reported.
TEST(ContainerTest, FailuresNameTheTypeThatCouldNotBeSupplied) {
    struct Case {
        const char* name;
        std::function<void(Container&)> setUp;
        std::string dataType;
    };
    const std::vector<Case> cases{
        {"not registered", [](Container&) {}, "Session"},
        {"missing nested dependency",
         [](Container& c) {
             c.registerType<Session>([](Resolver& r) {
                 return std::make_shared<Session>(Session{nullptr, nullptr, r.resolve<IClock>()});
             });
         },
         "IClock"},
        {"factory made nothing",
         [](Container& c) { c.registerType<Session>([](Resolver&) { return std::shared_ptr<Session>(); }); },
         "Session"},
        {"depends on itself",
         [](Container& c) {
             c.registerType<Session>([](Resolver& r) {
                 // Asks for the type that is being built. The container has to notice the cycle
                 // and throw here, or the calls would nest without end.
                 r.resolve<Session>();
                 return std::make_shared<Session>();
             });
         },
         "Session"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Container container;
        testCase.setUp(container);
        try {
            container.resolve<Session>();
            // Reached only when resolve() did not throw, which is a failure in each row.
            ADD_FAILURE() << "resolved";
        } catch (const DependencyInjectionError& error) {
            EXPECT_EQ(error.dataType(), testCase.dataType);
            EXPECT_EQ(std::string(error.what()), "Cannot resolve " + testCase.dataType);
        }
    }
}

TEST(ContainerTest, AFailedResolutionLeavesNoHalfBuiltGraphBehind) {
    Container container;
    registerSession(container, ObjectScope::graph);
    bool failClock = true;
    // Registered again without a scope, so the factory runs for each new session and sees the
    // flag's current value.
    container.registerType<IClock>([&failClock](Resolver&) -> std::shared_ptr<IClock> {
        if (failClock) {
            throw DependencyInjectionError("IClock");
        }
        return std::make_shared<Clock>();
    });
    EXPECT_THROW(container.resolve<Session>(), DependencyInjectionError);

    failClock = false;
    const auto session = container.resolve<Session>();
    EXPECT_EQ(session->reader->store, session->writer->store);
    // A store left over from the failed attempt could turn up in both sessions; different stores
    // show that each started from an empty graph.
    EXPECT_NE(session->reader->store, container.resolve<Session>()->reader->store);
}

TEST(ContainerTest, ResolutionsFromSeveralThreadsEachGetTheirOwnGraph) {
    Container container;
    registerSession(container, ObjectScope::graph);
    // Sized up front, because each thread keeps a reference to its element and the vector must not
    // move them.
    std::vector<std::shared_ptr<Session>> sessions(8);
    std::vector<std::thread> threads;
    for (auto& session : sessions) {
        threads.emplace_back([&container, &session] {
            for (int i = 0; i < 200; ++i) {
                session = container.resolve<Session>();
                // Fails if two threads mix their graphs. Each thread repeats this 200 times, 1600
                // resolutions in all, to give the threads a chance to overlap.
                ASSERT_EQ(session->reader->store, session->writer->store);
            }
        });
    }
    // All threads must have finished before their sessions are read below.
    for (auto& thread : threads) {
        thread.join();
    }
    for (std::size_t i = 1; i < sessions.size(); ++i) {
        EXPECT_NE(sessions[i]->reader->store, sessions[0]->reader->store);
        // The clock belongs to the container, so the threads must end up with the same one even if
        // they first asked for it together.
        EXPECT_EQ(sessions[i]->clock, sessions[0]->clock);
    }
}

// Records the order in which the assembler calls its assemblies.
class RecordingAssembly : public di::Assembly {
public:
    // Keeps a reference to the list, so the list must outlive the assembly.
    RecordingAssembly(std::string name, std::vector<std::string>& calls) : fName(std::move(name)), fCalls(calls) {}

    void assemble(Container& container) override {
        fCalls.push_back("assemble " + fName);
        // The first assembly supplies the store, and any other one the reader that needs it.
        if (fName == "first") {
            container.registerType<IStore>([](Resolver&) { return std::make_shared<Store>(); });
        } else {
            container.registerType<Reader>(
                [](Resolver& r) { return std::make_shared<Reader>(Reader{r.resolve<IStore>()}); });
        }
    }
    void loaded(Resolver& resolver) override {
        fCalls.push_back("loaded " + fName);
        // Also runs for the first assembly, although the second one registers Reader. It can
        // succeed only if all assemblies were applied before the first loaded() call.
        EXPECT_NE(resolver.resolve<Reader>()->store, nullptr);
    }

private:
    std::string fName;
    std::vector<std::string>& fCalls;
};

TEST(AssemblerTest, AppliesAssembliesInOrderThenRunsTheirLoadedHooks) {
    std::vector<std::string> calls;
    di::Assembler assembler(
        {std::make_shared<RecordingAssembly>("first", calls), std::make_shared<RecordingAssembly>("second", calls)});

    // The constructor does all the work, so the list is already complete here.
    EXPECT_EQ(calls, (std::vector<std::string>{"assemble first", "assemble second", "loaded first", "loaded second"}));
    EXPECT_NE(assembler.resolver().resolve<Reader>(), nullptr);
}

// The namespace is dropped, so di::Container becomes "Container". The expected names in the
// failure test depend on this.
TEST(TypeKeyTest, NamesAreUnqualified) {
    EXPECT_EQ(di::TypeKey::of<IStore>().name, "IStore");
    EXPECT_EQ(di::TypeKey::of<di::Container>().name, "Container");
    EXPECT_EQ(di::TypeKey::of<int>().name, "int");
}

} // namespace
