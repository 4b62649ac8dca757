// placeholder until the demo engine server lands
