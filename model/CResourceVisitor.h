// A visitor over the resource models, one operation per kind; the output
// visitor turns models into markup, the update visitor into binary data.
#pragma once

namespace model {

class CVersionInfoResource;
class CDlgInitResource;
class CDialogResource;
class CMenuResource;
class CStringBlockResource;

class CResourceVisitor {
 public:
  virtual ~CResourceVisitor() = default;
  virtual int VisitVersionInfo(CVersionInfoResource& resource) = 0;
  virtual int VisitDlgInit(CDlgInitResource& resource) = 0;
  virtual int VisitDialog(CDialogResource& resource) = 0;
  virtual int VisitMenu(CMenuResource& resource) = 0;
  virtual int VisitStringBlock(CStringBlockResource& resource) = 0;
};

}  // namespace model
