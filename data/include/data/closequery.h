#pragma once

// A window that refuses to close while it works (a download, an import) answers before any
// window closes: the main window asks every such window first, so that one refusal closes none.
namespace data {

class CloseQuery {
  public:
    virtual ~CloseQuery() = default;
    // True when the window would refuse to close now; it tells the user why, as its close does.
    virtual bool refusesToClose() = 0;

  protected:
    CloseQuery() = default;
    CloseQuery(const CloseQuery&) = default;
    CloseQuery& operator=(const CloseQuery&) = default;
};

}  // namespace data
