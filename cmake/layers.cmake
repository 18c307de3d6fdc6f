# The layers of the source tree: for each folder, the folders its files may
# include (a folder nested in it belongs to its row). An include written
# without a folder names a public header of include/ (or a file beside the
# includer). docs/architecture.md draws the same order; the layering test
# enforces this table, and the subsystems' link lines with it.
set(VQ_LAYERS
  "platform: platform"
  "contracts: platform contracts"
  "resources: platform contracts include resources"
  "include: platform include"
  "trace: platform contracts resources include trace"
  "formattedio: platform contracts formattedio"
  "iosession: platform contracts formattedio include iosession"
  "driver: platform contracts resources include formattedio iosession trace driver"
  "ivicshared: ivicshared"
  "ivic: platform resources include ivicshared ivic"
  "module: platform resources include driver ivic module"
  "visacom: platform include visacom"
  "configserver: platform include configserver"
  "examples: include examples"
  "tools: tools"
)
# Folders above every layer: they may include any folder, and no row lists
# them, so no layer includes them. Their includes are not checked, since their
# programs add include paths of their own (tests/support/).
set(VQ_ABOVE_LAYERS tests bench)
# Generated output, not scanned: the presets build in build/.
set(VQ_GENERATED_FOLDERS build)
