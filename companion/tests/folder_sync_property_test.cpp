// Three devices change the same data while their logs and snapshots travel between their folders
// the way a folder sync carries them: in random order, late, twice, cut off in the middle of a line,
// as conflict copies, and with one device cut off for a while. Two more join late, from whatever
// snapshots and logs have reached them. In the end every device holds the same records, and the
// records are what the operations in the logs say.
#include "folder_sync/engine.hpp"
#include "folder_sync/global_ids.hpp"
#include "folder_sync/op_log.hpp"
#include "folder_sync/operations.hpp"
#include "sql_statement.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>

namespace companion::folder_sync {
namespace {

namespace fs = std::filesystem;

struct Machine {
    // Small segments and frequent snapshots, so that a run has many of both.
    Machine(const fs::path& root, int n)
        : data(root / ("machine" + std::to_string(n))), folder(data / "shared"), store(":memory:"), sync(store, data, 2048, 40), api(store) {
        fs::create_directories(folder);
    }
    void join() { EXPECT_EQ(sync.join(folder), ""); }
    bool startedFromSnapshot() {
        Statement read(store.handle(), "SELECT count(*) FROM sync_files WHERE key LIKE '%/snapshot-%'");
        return read.step() && read.number(0) > 0;
    }
    fs::path data;
    fs::path folder;
    Store store;
    FolderSync sync;
    Api api;
    // Records this machine created and was told were stored, by global id.
    std::set<std::string> acknowledged;
};

// A record of every table as all devices must agree on it: by global id, sets sorted.
using GlobalState = std::map<std::string, Json>;

GlobalState globalState(Machine& machine) {
    GlobalState state;
    for (const auto& table : travellingTables())
        for (const auto& record : machine.store.all(table.kind)) {
            auto id = globalIdOf(machine.store, table.name, record["id"].get<long long>());
            if (!id) continue;
            Json form = globalForm(machine.store, table, record);
            for (const auto& field : table.special)
                if (form.contains(field.name) && form[field.name].is_array()) std::sort(form[field.name].begin(), form[field.name].end());
            state[std::string(table.name) + "/" + *id] = form;
        }
    if (auto name = machine.store.setting("operatorName")) state["setting/operatorName"] = *name;
    return state;
}

// What the logs say, worked out here apart from the code under test: for each field the value of
// the latest operation, for each member its latest add or remove, deletions final.
GlobalState expectedFromLogs(const fs::path& folder) {
    struct Kept {
        bool created = false, deleted = false;
        std::map<std::string, std::pair<Stamp, Json>> fields;
        mutable std::map<std::string, std::map<std::string, std::pair<Stamp, bool>>> members;
    };
    std::map<std::string, Kept> records;
    for (const auto& entry : fs::recursive_directory_iterator(syncRoot(folder))) {
        if (!entry.path().filename().string().starts_with("segment-")) continue;
        if (!entry.is_regular_file()) continue;
        for (const auto& line : completeLines(entry.path(), 0).lines) {
            auto op = parseOp(line);
            if (!op) continue;
            Kept& kept = records[op->table + "/" + op->id];
            const TableRule* table = tableOf(op->table);
            auto isSet = [&](const std::string& f) { return table && typeOf(*table, f) != FieldType::Plain && typeOf(*table, f) != FieldType::Reference; };
            auto setField = [&](const std::string& f, const Json& v) {
                auto& slot = kept.fields[f];
                if (op->clock > slot.first) slot = {op->clock, v};
            };
            auto setMember = [&](const std::string& f, const Json& m, bool present) {
                auto& slot = kept.members[f][m.dump()];
                if (op->clock > slot.first) slot = {op->clock, present};
            };
            switch (op->type) {
            case OpType::New:
                kept.created = true;
                for (const auto& [f, v] : op->value.items())
                    if (!isSet(f)) setField(f, v);
                    else for (const auto& m : v) setMember(f, m, true);
                break;
            case OpType::Set: setField(op->field, op->value); break;
            case OpType::Add: setMember(op->field, op->value, true); break;
            case OpType::Remove: setMember(op->field, op->value, false); break;
            case OpType::Delete: kept.deleted = true; break;
            }
        }
    }
    auto isDeleted = [&](const std::string& table, const Json& id) {
        auto found = id.is_string() ? records.find(table + "/" + id.get<std::string>()) : records.end();
        return found != records.end() && found->second.deleted;
    };
    GlobalState state;
    for (const auto& [key, kept] : records) {
        if (key.starts_with("setting/")) {
            if (key == "setting/operatorName") state[key] = kept.fields.at("value").second;
            continue;
        }
        if (!kept.created || kept.deleted) continue;
        Json form = Json::object();
        for (const auto& [f, slot] : kept.fields) form[f] = slot.second;
        const std::string table = key.substr(0, key.find('/'));
        if (table == "session" && isDeleted("task", form["task_id"])) continue;
        for (const auto& rule : tableOf(table)->special) {
            if (rule.type == FieldType::Plain) continue;
            if (rule.type == FieldType::Reference) {
                if (isDeleted(rule.refersTo, form[rule.name])) form[rule.name] = nullptr;
                continue;
            }
            Json members = Json::array();
            for (const auto& [m, slot] : kept.members[rule.name])
                if (slot.second && !isDeleted(rule.refersTo ? rule.refersTo : "", Json::parse(m))) members.push_back(Json::parse(m));
            std::sort(members.begin(), members.end());
            form[rule.name] = members;
        }
        state[key] = form;
    }
    return state;
}

// The records that differ, one line each: the whole states would bury them.
std::string differences(const GlobalState& got, const GlobalState& expected) {
    std::string text;
    for (const auto& [key, value] : got)
        if (!expected.contains(key)) text += "unexpected " + key + "\n";
        else if (expected.at(key) != value) text += key + ": " + value.dump() + " instead of " + expected.at(key).dump() + "\n";
    for (const auto& [key, value] : expected)
        if (!got.contains(key)) text += "missing " + key + " " + value.dump() + "\n";
    return text;
}

class Network {
public:
    explicit Network(unsigned seed) : random_(seed) {}
    std::mt19937& random() { return random_; }

    // Carries some of the files `from` holds to `to`, each in one of the ways a folder sync may.
    void carry(Machine& from, Machine& to, bool everything) {
        fs::path root = syncRoot(from.folder);
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (!entry.is_regular_file()) continue;
            std::string name = entry.path().filename().string();
            if (name.starts_with(".")) continue;
            fs::path target = syncRoot(to.folder) / fs::relative(entry.path(), root);
            // Its own directory is written by the machine itself only.
            if (target.parent_path().filename() == to.sync.device().id && name.find("sync-conflict") == std::string::npos) continue;
            if (!everything && chance(2)) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(in)), {});
            fs::create_directories(target.parent_path());
            if (!everything && chance(4) && text.size() > 10) text.resize(text.size() - 1 - random_() % (text.size() / 2));  // caught mid-write
            if (!everything && chance(6) && name.ends_with(".jsonl"))
                target.replace_filename(name.substr(0, name.size() - 6) + ".sync-conflict-20261216-101010-ABCDEFG.jsonl");
            std::ofstream(target, std::ios::binary | std::ios::trunc) << text;
        }
    }
    bool chance(unsigned oneIn) { return random_() % oneIn == 0; }

private:
    std::mt19937 random_;
};

// One random change, through the REST routes as a tool or the window would make it.
void change(Machine& machine, Network& network, int step) {
    auto& random = network.random();
    auto pick = [&](Kind kind) -> long long {
        auto records = machine.store.all(kind);
        return records.empty() ? 0 : records[random() % records.size()]["id"].get<long long>();
    };
    auto call = [&](const std::string& method, const std::string& path, const Json& body) {
        return machine.api.handle({method, path, body.is_null() ? "" : body.dump()});
    };
    const long long task = pick(Kind::Task);
    const std::string taskPath = "/api/tasks/" + std::to_string(task);
    switch (random() % 11) {
    case 0:
    case 1: {
        auto answer = call("POST", "/api/tasks", {{"title", "task " + std::to_string(step)}});
        ASSERT_EQ(answer.status, 201);
        machine.acknowledged.insert(*globalIdOf(machine.store, "task", answer.body["id"].get<long long>()));
        break;
    }
    case 2: call("PATCH", taskPath, {{"title", std::vector{"red", "green", "blue"}[random() % 3]}}); break;
    case 3: {
        Json tags = Json::array();
        for (const char* tag : {"home", "work", "urgent"})
            if (network.chance(2)) tags.push_back(tag);
        call("PATCH", taskPath, {{"tags", tags}});
        break;
    }
    case 4:
        if (long long other = pick(Kind::Task); other && other != task) call("PATCH", taskPath, {{"dependencies", {other}}});
        break;
    case 5: call("DELETE", taskPath, nullptr); break;
    case 6: {
        // Made again under the id of a record deleted here.
        auto deleted = machine.store.deletedIds(Kind::Task);
        if (!deleted.empty()) call("POST", "/api/tasks", {{"id", deleted.back()}, {"title", "again"}});
        break;
    }
    case 7: call("POST", taskPath + "/start", nullptr); break;
    case 8: call("POST", taskPath + "/pause", nullptr); break;
    case 9: {
        auto answer = call("POST", "/api/projects", {{"name", "project " + std::to_string(step)}});
        if (long long project = answer.body.value("id", 0LL); project && task) call("PATCH", taskPath, {{"projectId", project}});
        break;
    }
    case 10: call("PUT", "/api/settings/operatorName", {{"value", "operator " + std::to_string(step % 3)}}); break;
    }
}

// Seeds 1 to 3, or to FOLDER_SYNC_PROPERTY_SEEDS. A seed does not fix a run: clock stamps and global
// ids differ each time, and with them the local ids merged records get, so rare faults need many runs.
unsigned seedCount() {
    const char* count = std::getenv("FOLDER_SYNC_PROPERTY_SEEDS");
    return count && std::atoi(count) > 0 ? static_cast<unsigned>(std::atoi(count)) : 3u;
}

TEST(FolderSyncProperty, DevicesConvergeOnWhatTheirLogsSayWhateverTheDeliveryAndHoweverLateTheyJoin) {
    for (unsigned seed = 1; seed <= seedCount(); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        fs::path root = fs::temp_directory_path() / ("zandrel-folder-sync-property-" + std::to_string(::getpid()) + "-" + std::to_string(seed));
        fs::remove_all(root);
        std::vector<std::unique_ptr<Machine>> machines;
        for (int i = 0; i < 3; ++i) {
            machines.push_back(std::make_unique<Machine>(root, i));
            machines.back()->join();
        }
        Network network(seed);
        // A device joining late finds in its folder what some others' files have brought so far.
        auto joinLate = [&] {
            machines.push_back(std::make_unique<Machine>(root, static_cast<int>(machines.size())));
            for (std::size_t from = 0; from + 1 < machines.size(); ++from)
                if (network.chance(2)) network.carry(*machines[from], *machines.back(), network.chance(2));
            machines.back()->join();
        };
        for (int step = 0; step < 200; ++step) {
            if (step == 120) joinLate();
            const auto count = static_cast<unsigned>(machines.size());
            Machine& actor = *machines[network.random()() % count];
            change(actor, network, step);
            if (network.chance(3)) actor.sync.syncNow();
            if (network.chance(4)) {
                int from = static_cast<int>(network.random()() % count), to = static_cast<int>(network.random()() % count);
                // The third machine is cut off for the middle of the run.
                bool cutOff = step > 60 && step < 140 && (from == 2 || to == 2);
                if (from != to && !cutOff) {
                    network.carry(*machines[from], *machines[to], false);
                    machines[to]->sync.syncNow();
                }
            }
        }
        joinLate();
        // Everything written, and every file carried everywhere whole.
        for (int round = 0; round < 2; ++round) {
            for (auto& machine : machines) machine->sync.syncNow();
            for (auto& from : machines)
                for (auto& to : machines)
                    if (from != to) network.carry(*from, *to, true);
            for (auto& machine : machines) machine->sync.syncNow();
        }
        GlobalState first = globalState(*machines[0]);
        EXPECT_EQ(differences(first, expectedFromLogs(machines[0]->folder)), "");
        for (std::size_t i = 1; i < machines.size(); ++i) EXPECT_EQ(differences(globalState(*machines[i]), first), "") << "machine " << i;
        EXPECT_TRUE(machines[3]->startedFromSnapshot() || machines[4]->startedFromSnapshot());
        // Only a deletion may take an acknowledged record away.
        std::set<std::string> deleted;
        for (const auto& entry : fs::recursive_directory_iterator(syncRoot(machines[0]->folder)))
            if (entry.is_regular_file())
            for (const auto& line : completeLines(entry.path(), 0).lines)
                if (auto op = parseOp(line); op && op->type == OpType::Delete) deleted.insert(op->id);
        for (auto& machine : machines)
            for (const auto& id : machine->acknowledged)
                EXPECT_TRUE(first.contains("task/" + id) || deleted.contains(id)) << "task " << id << " was lost";
        EXPECT_GT(first.size(), 20u);
        fs::remove_all(root);
    }
}

}  // namespace
}  // namespace companion::folder_sync
