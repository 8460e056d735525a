Add( "images/menu/" )
AddTree( "images/" )
Exclude( "images/menu/a" )
ExcludeTree( "images/icons*" )
AddTree( "FX/" )
list = {}
