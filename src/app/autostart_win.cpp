// autostart_win.cpp: schtasks and the Task Scheduler COM reads behind the auto-start status.
#include "app/autostart_win.h"

#include <fmt/format.h>
#include <oleauto.h>
#include <taskschd.h>
#include <windows.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "app/system_probes_win.h"
#include "capture/hdr/com_ptr_win.h"
#include "common/child_process_win.h"
#include "common/debug_log.h"
#include "common/shell_win.h"
#include "common/utf.h"
#include "update/replacer.h"

namespace velmora {
namespace {

// A BSTR owned for the length of a call.
class Bstr {
  public:
    explicit Bstr(const wchar_t* s) : b_(SysAllocString(s)) {}
    Bstr() = default;
    ~Bstr() { SysFreeString(b_); }
    // Two copies would free the same string twice.
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR get() const { return b_; }
    // For COM out parameters: the callee overwrites the pointer, so a string already held is freed
    // first or it would leak.
    BSTR* put() {
        SysFreeString(b_);
        b_ = nullptr;
        return &b_;
    }
    // Takes the length stored with the BSTR instead of searching for a terminator; a null BSTR
    // reads as empty.
    std::string text() const {
        return b_ ? from_wide(std::wstring_view(b_, SysStringLen(b_))) : std::string();
    }

  private:
    BSTR b_ = nullptr;
};

// The cast to unsigned lets the code be compared with constants such as 0x80070002. Every failed
// call in read_task ends here, so a "not found" error from any of them reads as not installed.
AutostartStatus com_error(HRESULT hr) {
    return autostart_error_status(static_cast<std::uint32_t>(hr), system_error_text(static_cast<DWORD>(hr)));
}

// Steps 3 to 7 of the read, with COM already initialised on this thread.
AutostartStatus read_task(const std::string& exe) {
    ComPtr<ITaskService> service;
    HRESULT hr = CoCreateInstance(CLSID_TaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskService,
                                  service.put_void());
    if (FAILED(hr)) return com_error(hr);
    // Empty variants for server, user, domain and password connect to the local machine as the
    // current user.
    VARIANT empty;
    VariantInit(&empty);
    if (FAILED(hr = service->Connect(empty, empty, empty, empty))) return com_error(hr);
    ComPtr<ITaskFolder> folder;
    Bstr root(L"\\");
    if (FAILED(hr = service->GetFolder(root.get(), folder.put()))) return com_error(hr);
    ComPtr<IRegisteredTask> task;
    Bstr name(to_wide(kAutostartTaskName).c_str());
    // With no such task this fails with "file not found", which com_error turns into NotInstalled.
    if (FAILED(hr = folder->GetTask(name.get(), task.put()))) return com_error(hr);

    TaskFacts facts;
    TASK_STATE state = TASK_STATE_UNKNOWN;
    if (FAILED(hr = task->get_State(&state))) return com_error(hr);
    facts.state = static_cast<std::int32_t>(state);
    VARIANT_BOOL enabled = VARIANT_FALSE;
    if (FAILED(hr = task->get_Enabled(&enabled))) {
        // The state already read is enough to answer when the enabled flag cannot be read.
        if (state == TASK_STATE_DISABLED) return {AutostartStatus::Kind::Disabled};
        return com_error(hr);
    }
    if (enabled == VARIANT_FALSE) return {AutostartStatus::Kind::Disabled};

    ComPtr<ITaskDefinition> def;
    if (FAILED(hr = task->get_Definition(def.put()))) return com_error(hr);
    ComPtr<IActionCollection> actions;
    if (FAILED(hr = def->get_Actions(actions.put()))) return com_error(hr);
    LONG count = 0;
    if (FAILED(hr = actions->get_Count(&count))) return com_error(hr);
    // Task Scheduler collections count from 1. The loop ends at the first executable action with a
    // non-empty path, so later actions do not affect the status.
    for (LONG i = 1; i <= count && !facts.action_path; ++i) {
        ComPtr<IAction> action;
        if (FAILED(hr = actions->get_Item(i, action.put()))) return com_error(hr);
        TASK_ACTION_TYPE type = TASK_ACTION_EXEC;
        if (FAILED(hr = action->get_Type(&type))) return com_error(hr);
        if (type != TASK_ACTION_EXEC) continue;
        ComPtr<IExecAction> exec;
        // The path belongs to the IExecAction interface, which is why the type is checked before
        // asking for it.
        if (FAILED(hr = action->QueryInterface(IID_IExecAction, exec.put_void()))) return com_error(hr);
        Bstr path;
        if (FAILED(hr = exec->get_Path(path.put()))) return com_error(hr);
        std::string p = normalise_action_path(path.text());
        if (!p.empty()) facts.action_path = std::move(p);
    }
    ComPtr<ITriggerCollection> triggers;
    if (FAILED(hr = def->get_Triggers(triggers.put()))) return com_error(hr);
    // Reuses count, which held the number of actions until here.
    if (FAILED(hr = triggers->get_Count(&count))) return com_error(hr);
    for (LONG i = 1; i <= count; ++i) {
        ComPtr<ITrigger> trigger;
        if (FAILED(hr = triggers->get_Item(i, trigger.put()))) return com_error(hr);
        TASK_TRIGGER_TYPE2 type = TASK_TRIGGER_EVENT;
        if (FAILED(hr = trigger->get_Type(&type))) return com_error(hr);
        if (type == TASK_TRIGGER_LOGON) facts.has_logon_trigger = true;
    }
    return decide_autostart_status(facts, exe);
}

// The one slot shared by the worker and its callers. busy admits a single job at a time, while the
// mutex guards only status, which stays until it is taken or a later job replaces it.
struct AsyncResult {
    std::atomic<bool> busy{false};
    std::mutex mutex;
    std::optional<AutostartStatus> status;
};
AsyncResult& async_result() {
    static AsyncResult r;
    return r;
}

// Detached: the job ends by itself within the schtasks wait, and only the slot and a posted message
// outlive it.
bool start_async(std::function<AutostartStatus()> job, HWND notify, UINT message) {
    AsyncResult& r = async_result();
    // Testing and claiming in one atomic step means that of two simultaneous callers only one
    // starts a job.
    if (r.busy.exchange(true)) return false;
    try {
        std::thread([job = std::move(job), notify, message] {
            AutostartStatus status = job();
            AsyncResult& res = async_result();
            {
                std::lock_guard lock(res.mutex);
                res.status = std::move(status);
            }
            // The order matters: the status is stored before busy is cleared, and busy is cleared
            // before the message is posted. A window handling the message can therefore take the
            // result and start another job at once.
            res.busy.store(false);
            if (notify) PostMessageW(notify, message, 0, 0);
        }).detach();
    } catch (const std::system_error& e) {
        debug_line("autostart worker could not start: {}", e.what());
        // The claim is given back because no worker exists to do it; otherwise every later request
        // would be refused.
        r.busy.store(false);
        return false;
    }
    return true;
}

class WindowsAutostartSystem final : public AutostartSystem {
  public:
    // The velmora:: prefix is needed here and in the next two overrides: the bare name would find
    // the member itself and recurse.
    std::string current_exe_path() override { return velmora::current_exe_path(); }
    bool process_elevated() override { return velmora::process_elevated(); }
    bool run_schtasks(const std::vector<std::string>& args) override { return velmora::run_schtasks(args); }
    AutostartStatus query_task() override { return query_autostart_task(); }
};

}  // namespace

std::string current_exe_path() {
    wchar_t buf[1024];
    const DWORD n = GetModuleFileNameW(nullptr, buf, 1024);
    // A return value equal to the buffer size means the path was cut off. Paths of up to 1023
    // characters are accepted, and a longer one counts as unknown instead of being used truncated.
    if (n == 0 || n >= 1024) return {};
    return from_wide(std::wstring_view(buf, n));
}

bool run_schtasks(const std::vector<std::string>& args) {
    const std::optional<std::wstring> sys = system_folder();
    if (!sys) return false;
    const std::string line = windows_command_line(from_wide(*sys) + "\\schtasks.exe", args);
    const Result<ChildRun> run = run_system_tool(L"schtasks.exe", to_wide(line), kSchtasksWaitMs);
    if (!run) {
        debug_line("autostart {}", run.error());
        return false;
    }
    // A run that yields no exit code counts as a failure, just like a non-zero one.
    return run->exit_code && *run->exit_code == 0;
}

AutostartStatus query_autostart_task() {
    const std::string exe = current_exe_path();
    if (exe.empty()) return AutostartStatus::error_of(SettingsText::AutostartNoProgramPath);
    const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // The COM pointers are locals of read_task, so they are released before CoUninitialize runs.
    AutostartStatus status = read_task(exe);
    // Only a successful initialisation is balanced, including S_FALSE when COM was already
    // initialised on this thread. After a failure, for example because the thread uses another
    // threading model, uninitialising would undo someone else's call.
    if (SUCCEEDED(init)) CoUninitialize();
    return status;
}

AutostartSystem& windows_autostart_system() {
    static WindowsAutostartSystem system;
    return system;
}

// False means that a job is still running or the thread could not start, and then no message
// follows. Otherwise the message only announces the result, which autostart_take_result fetches.
bool autostart_query_async(HWND notify, UINT message) {
    return start_async([] { return query_autostart_task(); }, notify, message);
}

// The status is captured by value because the worker may outlive the caller's object.
bool autostart_toggle_async(const AutostartStatus& current, HWND notify, UINT message) {
    return start_async([current] { return autostart_toggle(current); }, notify, message);
}

// Taking empties the slot, so each result is delivered once and a second call gives nullopt until
// another job has finished.
std::optional<AutostartStatus> autostart_take_result() {
    AsyncResult& r = async_result();
    std::lock_guard lock(r.mutex);
    return std::exchange(r.status, std::nullopt);
}

}  // namespace velmora
