#pragma once
// COM for the calling thread, started at its first use and ended with the owner. ole32 (and the
// RPC runtime it brings) is looked up only then: imported, it would be loaded at start-up and kept
// for the program's whole life, over a megabyte of private memory under Wine, for the few calls
// (a folder picker, a click on a saved file's balloon) that most runs never make.
//
// Each owner starts COM on its own and is owed its own CoUninitialize: COM counts the starts on a
// thread, so two owners on the UI thread leave it as they found it, in either order.
namespace tarnwick {

class ComOnThread {
  public:
    // `who` names the owner in the trace ("folder picker", "show in folder").
    explicit ComOnThread(const char* who) : who_(who) {}
    ~ComOnThread();
    ComOnThread(const ComOnThread&) = delete;
    ComOnThread& operator=(const ComOnThread&) = delete;

    // Starts COM on this thread (a single-threaded apartment) unless this object has already.
    // True when COM can be used: started here, started before on this thread (S_FALSE), or started
    // in the other model (RPC_E_CHANGED_MODE, which the shell's objects cope with). A failure
    // leaves a line in the trace and is tried again at the next call.
    bool Start();

  private:
    const char* who_;
    bool ready_ = false;   // Start has succeeded once
    bool started_ = false; // this object's CoInitializeEx took, and is owed a CoUninitialize
};

} // namespace tarnwick
