SetFlags( "images/", "slow" )
SetFlags( "images/menu/", "group=1" )
list = {
    "images/menu/",
    "-images/menu/big.png",
    AsAtlas{ name = "menuatlas", "images/icons/*", AsAtlas{ name = "inner", "fx/" }, "-images/icons/b.png" },
    { "audio/", "-audio/click" },
}
